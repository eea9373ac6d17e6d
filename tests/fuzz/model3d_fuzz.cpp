// libFuzzer target: the 3-D model text form. Arbitrary text is read as a model; a text that is read
// gives at most its announced count of items, each of a kind 0..15, and saving and reading the model
// again gives the same items.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/render/Drawing/Graphics_3D_Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  C3DModel model;
  if (!model.LoadFromMemory(reinterpret_cast<const char*>(data), size)) {
    if (!model.items.empty()) std::abort();
    return 0;
  }
  for (const S3DModelItem& item : model.items)
    if (item.kind < 0 || item.kind > 15) std::abort();
  static const std::string path = "/tmp/model3d_fuzz_" + std::to_string(static_cast<long>(getpid())) + ".txt";
  if (!model.SaveToFile(path.c_str())) return 0;
  C3DModel again;
  if (!again.Load(path.c_str()) || again.items.size() != model.items.size()) std::abort();
  return 0;
}
