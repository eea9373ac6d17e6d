// libFuzzer target: the text form readers of every data structure. The first byte picks the structure,
// the rest is the text. A text that reads must write a text that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/DataStructures/DS_Grid.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_List.h"
#include "engine/core/DataStructures/DS_Map.h"
#include "engine/core/DataStructures/DS_Priority.h"
#include "engine/core/DataStructures/DS_Queue.h"
#include "engine/core/DataStructures/DS_Stack.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

template <typename T>
std::string textOf(const T& s) {
  char* text = nullptr;
  s.WriteToString(&text);
  std::string out = text ? text : "";
  MEM_FREE(text);
  return out;
}

// Reads the text; when it reads, its written form must survive a second round unchanged.
template <typename T, typename... Args>
void roundTrip(const char* text, Args... args) {
  T first(args...);
  if (!first.ReadFromString(text)) return;
  std::string once = textOf(first);
  T second(args...);
  if (!second.ReadFromString(once.c_str())) __builtin_trap();
  if (textOf(second) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* t = text.c_str();
  switch (data[0] % 6) {
    case 0:
      roundTrip<CDS_Stack>(t);
      break;
    case 1:
      roundTrip<CDS_Queue>(t);
      break;
    case 2:
      roundTrip<CDS_List>(t);
      break;
    case 3:
      roundTrip<CDS_Priority>(t);
      break;
    case 4:
      roundTrip<CDS_Grid>(t, 1, 1);
      break;
    default:
      roundTrip<CDS_Map>(t, 64);
      break;
  }
  DS_FreeAll();
  return 0;
}
