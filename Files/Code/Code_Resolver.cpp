#include "Files/Code/Code_Resolver.h"

#include "Files/Code/Code_ErrorEntry.h"
#include "Files/Code/Code_Tokenizer.h"
#include "Files/Code/Code_Tree.h"
#include "Platform/MemoryManager.h"

// Until name resolution exists, only a list holding just the end token can be resolved.
bool Code_Resolve(CCode* code, STokenList* tokens, SResolvedList* resolved) {
  Error_ClearFlag();
  if (tokens && tokens->count == 1 && tokens->items[0].kind == TOKEN_END) {
    Code_FreeResolved(resolved);
    resolved->items = static_cast<SResolvedToken*>(MEM_ALLOC(sizeof(SResolvedToken)));
    resolved->count = 1;
    resolved->items[0].kind = TOKEN_END;
    resolved->items[0].position = tokens->items[0].position;
    return true;
  }
  Error_Compile(code, 0, "Name resolution is not available.");
  return false;
}

void Code_FreeResolved(SResolvedList* resolved) {
  if (!resolved) return;
  for (int32_t i = 0; i < resolved->count; ++i) Value_Free(&resolved->items[i].value);
  MEM_FREE(resolved->items);
  *resolved = SResolvedList{};
}

// Until folding exists, only trees without children (an empty program, a constant) are folded.
bool Code_Fold(CCode* code, STreeNode* root) {
  Error_ClearFlag();
  if (root && root->count == 0) return true;
  Error_Compile(code, 0, "Constant folding is not available.");
  return false;
}
