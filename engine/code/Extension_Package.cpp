// The extension package objects and the reading of the EXTN chunk into them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Common.h"
#include "engine/code/Extension.h"
#include "engine/code/Extension_Internal.h"
#include "engine/core/DataView/DataView.h"
#include "engine/core/DataView/DataView_Game.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// Owns the packages. A null item is a slot whose list entry was empty, so code that walks the
// slots has to test each one.
struct PackageSlots {
  CExtensionPackage** items = nullptr;
  int32_t count = 0;
};
PackageSlots gPackages;

// Null becomes an empty text, so fields filled through here can be tested with *text alone.
char* copyText(const char* text) { return String_Duplicate(text ? text : ""); }

// Resizes an array of owned objects: destroys those beyond count, creates new ones up to it.
template <typename T>
void resize(T**& items, int32_t& have, int32_t count) {
  if (count < 0) count = 0;
  for (int32_t i = count; i < have; ++i) delete items[i];
  // The extra entry keeps the allocation from being zero bytes, so items is an array even for
  // count 0. Objects move by pointer and stay at their address: going from 3 to 1 destroys items 1
  // and 2 and leaves item 0 where it was.
  auto** grown = static_cast<T**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(T*)));
  for (int32_t i = 0; i < count && i < have; ++i) grown[i] = items[i];
  for (int32_t i = have; i < count; ++i) grown[i] = new T;
  std::free(items);
  items = grown;
  have = count;
}

// Bytes of the fixed part of each record, in 4-byte fields: a package has three texts and a file
// count, a file three texts, a kind and a function count, a function six fields ending in the
// argument count. The lists behind them vary in length and are checked separately.
constexpr uint32_t kPackageRecord = 16, kFileRecord = 20, kFunctionRecord = 24;

bool readFunction(DataView& view, uint32_t at, CExtensionFunction* f) {
  f->name = copyText(view.TextAt(at, "extension function name"));
  f->id = view.S32(at + 4, "extension function id");
  f->callKind = view.S32(at + 8, "extension call kind");
  f->returnType = view.S32(at + 12, "extension return type");
  f->externalName = copyText(view.TextAt(at + 16, "extension external name"));
  f->argumentCount = view.S32(at + 20, "extension argument count");
  // The product is formed in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass
  // the check.
  if (f->argumentCount < 0 || !view.Contains(at + 24, 4ull * static_cast<uint32_t>(f->argumentCount))) {
    view.Fail("extension argument types lie outside the data");
    return false;
  }
  // Types past the sixteenth must lie inside the data but are not kept. argumentCount still holds
  // the full number, and DLL_Define refuses a count above its limit.
  for (int32_t k = 0; k < f->argumentCount && k < CExtensionFunction::kArgumentTypes; ++k)
    f->argumentTypes[k] = view.S32(at + 24 + 4ull * static_cast<uint32_t>(k), "extension argument type");
  return view.Ok();
}

bool readFile(DataView& view, uint32_t at, CExtensionFile* file, CExtensionPackage* package) {
  file->fileName = copyText(view.TextAt(at, "extension file name"));
  file->finalFunction = copyText(view.TextAt(at + 4, "extension finalisation name"));
  file->initFunction = copyText(view.TextAt(at + 8, "extension initialisation name"));
  file->kind = view.S32(at + 12, "extension file kind");
  uint64_t listAt = at + 16;
  uint32_t count = view.U32(listAt, "extension function list");
  // Checked before SetFunctionCount, so a damaged count cannot ask for more objects than the data
  // has list entries.
  if (!view.Contains(listAt + 4, 4ull * count)) {
    view.Fail("extension function list lies outside the data");
    return false;
  }
  file->SetFunctionCount(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t record = view.U32(listAt + 4 + 4ull * i, "extension function");
    // An offset of 0 leaves the function with its defaults; its null name keeps it out of searches
    // by name.
    if (record == 0) continue;
    if (!view.Record(record, kFunctionRecord, "extension function")) return false;
    file->functions[i]->package = package;
    if (!readFunction(view, record, file->functions[i])) return false;
  }
  return view.Ok();
}

bool readPackage(DataView& view, uint32_t at, CExtensionPackage* package) {
  // The constructor already gave the package a placeholder folder, which would leak if
  // overwritten. The other two texts are still null in a new package.
  MEM_FREE(package->folder);
  package->folder = copyText(view.TextAt(at, "extension folder"));
  package->name = copyText(view.TextAt(at + 4, "extension name"));
  package->third = copyText(view.TextAt(at + 8, "extension text"));
  uint64_t listAt = at + 12;
  uint32_t count = view.U32(listAt, "extension file list");
  if (!view.Contains(listAt + 4, 4ull * count)) {
    view.Fail("extension file list lies outside the data");
    return false;
  }
  package->SetFileCount(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t record = view.U32(listAt + 4 + 4ull * i, "extension file");
    if (record == 0) continue;
    if (!view.Record(record, kFileRecord, "extension file")) return false;
    if (!readFile(view, record, package->files[i], package)) return false;
  }
  return view.Ok();
}

}  // namespace

CExtensionConstant::~CExtensionConstant() {
  MEM_FREE(name);
  MEM_FREE(value);
}

// The package pointer leads back to the owner and is not released here.
CExtensionFunction::~CExtensionFunction() {
  MEM_FREE(name);
  MEM_FREE(externalName);
  MEM_FREE(scriptText);
}

CExtensionFile::~CExtensionFile() {
  MEM_FREE(fileName);
  MEM_FREE(initFunction);
  MEM_FREE(finalFunction);
  // Destroys the functions but leaves the one-entry array that resize allocates, so the array
  // itself is freed next.
  SetFunctionCount(0);
  std::free(functions);
  for (int32_t i = 0; i < constantCount; ++i) delete constants[i];
  std::free(constants);
}

void CExtensionFile::SetFunctionCount(int32_t count) { resize(functions, functionCount, count); }

// Gives a placeholder from temp0 to temp998, at most 7 characters and the terminator, which
// readPackage replaces. The number is random, so two packages may share it.
CExtensionPackage::CExtensionPackage() {
  char folderText[16];
  std::snprintf(folderText, sizeof folderText, "temp%d", std::rand() % 999);
  folder = String_Duplicate(folderText);
}

CExtensionPackage::~CExtensionPackage() {
  MEM_FREE(folder);
  MEM_FREE(name);
  MEM_FREE(third);
  SetFileCount(0);
  std::free(files);
}

void CExtensionPackage::SetFileCount(int32_t count) { resize(files, fileCount, count); }

// The comparison is case-sensitive, and with duplicate names the first file's function wins.
CExtensionFunction* CExtensionPackage::FindFunction(const char* wanted) const {
  if (!wanted) return nullptr;
  for (int32_t i = 0; i < fileCount; ++i)
    for (int32_t k = 0; k < files[i]->functionCount; ++k) {
      CExtensionFunction* f = files[i]->functions[k];
      if (f->name && std::strcmp(f->name, wanted) == 0) return f;
    }
  return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t wanted) const {
  for (int32_t i = 0; i < fileCount; ++i)
    for (int32_t k = 0; k < files[i]->functionCount; ++k)
      if (files[i]->functions[k]->id == wanted) return files[i]->functions[k];
  return nullptr;
}

// The array is replaced by Extension_SetPackageCount, so a pointer kept across that call dangles.
// It is null when there are no slots.
CExtensionPackage** Extension_Packages() { return gPackages.items; }
int32_t Extension_PackageCount() { return gPackages.count; }

int32_t Extension_FileCount(int32_t package) {
  if (package < 0 || package >= gPackages.count || !gPackages.items[package]) return 0;
  return gPackages.items[package]->fileCount;
}

const char* Extension_FileFunction(int32_t package, int32_t file, bool initialisation) {
  // Extension_FileCount gives 0 for a bad or empty package, so this one test also guards the
  // indexing below.
  if (file < 0 || file >= Extension_FileCount(package)) return nullptr;
  const CExtensionFile* f = gPackages.items[package]->files[file];
  return initialisation ? f->initFunction : f->finalFunction;
}

bool Extension_PackageFunction(int32_t package, const char* name, int32_t* id) {
  if (package < 0 || package >= gPackages.count || !gPackages.items[package]) return false;
  const CExtensionFunction* f = gPackages.items[package]->FindFunction(name);
  if (f) *id = f->id;
  return f != nullptr;
}

// Destroys the old packages first, so pointers to their files and functions end here too. A count
// of 0 serves as the way to free everything; otherwise the new slots start as null.
void Extension_SetPackageCount(int32_t count) {
  for (int32_t i = 0; i < gPackages.count; ++i) delete gPackages.items[i];
  std::free(gPackages.items);
  gPackages.items = nullptr;
  gPackages.count = 0;
  if (count <= 0) return;
  gPackages.items = static_cast<CExtensionPackage**>(std::calloc(static_cast<size_t>(count), sizeof(CExtensionPackage*)));
  gPackages.count = count;
}

// The earlier packages go even when the view has already failed. An empty chunk is a success with
// no packages.
bool Extension_Load(const DataChunk& chunk) {
  DataView& view = Loader_View();
  Extension_SetPackageCount(0);
  if (!view.Ok()) return false;
  if (chunk.size == 0) return true;
  uint64_t end = static_cast<uint64_t>(chunk.offset) + chunk.size;
  uint32_t count = view.ListCount(chunk.offset, end, "extension list");
  Extension_SetPackageCount(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count && view.Ok(); ++i) {
    uint32_t at = view.ListEntry(chunk.offset, i, kPackageRecord, "extension package");
    // The slot stays null and keeps its index, so later packages are not renumbered.
    if (at == 0) continue;
    // The package is put in its slot before it is read, so a failure halfway leaves it owned and
    // the clean-up below destroys it.
    gPackages.items[i] = new CExtensionPackage;
    if (!readPackage(view, at, gPackages.items[i])) break;
  }
  if (view.Ok()) return true;
  Extension_SetPackageCount(0);
  return false;
}
