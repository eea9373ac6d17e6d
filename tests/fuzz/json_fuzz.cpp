// libFuzzer target: json_decode's text path. Arbitrary text either gives -1 or a map; a map encodes to
// text, which is decoded once more (numbers beyond a double's range may not come back). No tracked
// memory is left behind once the tables are freed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Base/Value.h"
#include "engine/core/DataStructures/Function_DS_Json.h"
#include "engine/builtins/Function/Function_File.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t before = MemoryManager::TotalBytes();
  {
    std::string text(reinterpret_cast<const char*>(data), size);
    int32_t map = F_JsonDecode(text.c_str());
    if (map >= 0) {
      SValue encoded{};
      Json_MapToText(map, &encoded);
      if (Value_Kind(&encoded) != KIND_STRING || !encoded.value.text) __builtin_trap();
      F_JsonDecode(encoded.value.text);
      Value_Free(&encoded);
    }
    DS_FreeAll();
  }
  if (MemoryManager::TotalBytes() != before) __builtin_trap();
  return 0;
}
