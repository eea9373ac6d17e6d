#include "Files/Code/Code_Tokenizer.h"

#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/Code_ErrorEntry.h"
#include "Platform/MemoryManager.h"

namespace {

// True when the text holds nothing but white space (every byte that is 32 or less as a signed char).
bool onlyWhiteSpace(const char* text) {
  for (const char* c = text ? text : ""; *c; ++c) {
    if (static_cast<signed char>(*c) > 32) return false;
  }
  return true;
}

}  // namespace

// Until the tokenizer exists, only a text without tokens can be tokenized.
bool Code_Tokenize(CCode* code, STokenList* list) {
  Error_ClearFlag();
  if (code && onlyWhiteSpace(code->source)) {
    Code_FreeTokens(list);
    list->items = static_cast<SToken*>(MEM_ALLOC(sizeof(SToken)));
    list->capacity = 1;
    list->count = 1;
    list->items[0] = SToken{TOKEN_END, nullptr, static_cast<int32_t>(std::char_traits<char>::length(code->source))};
    return true;
  }
  Error_Compile(code, 0, "The code tokenizer is not available.");
  return false;
}

void Code_FreeTokens(STokenList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i) MEM_FREE(list->items[i].text);
  MEM_FREE(list->items);
  *list = STokenList{};
}
