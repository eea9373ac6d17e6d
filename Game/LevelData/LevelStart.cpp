// The level start of the editor's test room and of the user-level room, the editor's small helpers, the
// splitting of the server's replies into lists, and the server's address from the settings file.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Files/FileAccess.h"
#include "engine/core/Files/IniFile.h"
#include "Game/LevelData/LevelData_Internal.h"
#include "Game/LevelData/LevelSharing.h"
#include "engine/core/Platform/MemoryManager.h"

using namespace leveldata;

namespace {

// The whole file as text, read by one of the file access helpers; empty when it could not be read.
std::string wholeFile(void* (*read)(const char*, int32_t*), const char* path) {
  int32_t length = 0;
  void* data = read(path, &length);
  if (!data) return std::string();
  std::string text(static_cast<const char*>(data), static_cast<size_t>(length));
  MEM_FREE(data);
  return text;
}

// The text of the first "settings.ini" found in the save area, the folder the game was started from, or
// the game's own folder, in that order; a file found is read whole and the later ones are not looked at.
std::string settingsText() {
  const char* name = "settings.ini";
  if (LoadSave_SaveFileExists(name)) return wholeFile(LoadSave_ReadSaveFile, name);
  std::error_code ec;
  std::filesystem::path started = std::filesystem::current_path(ec);
  std::string path = ec ? std::string() : (started / name).string();
  if (!path.empty() && std::filesystem::is_regular_file(path, ec))
    return wholeFile(LoadSave_ReadWholeFile, path.c_str());
  if (LoadSave_BundleFileExists(name)) return wholeFile(LoadSave_ReadBundleFile, name);
  return std::string();
}

// The first line of a level file of the save area (or the game folder), without its line break; the
// empty text when there is no such file.
Val firstLine(CInstance* self, CInstance* other, const Val& name) {
  if (!gm::Truth(file_exists(self, other, {name}))) return Val("");
  Val file = file_text_open_read(self, other, {name});
  if (file.Real() < 0) return Val("");
  Val line = file_text_read_string(self, other, {file});
  file_text_close(self, other, {file});
  return line;
}

// A new list of the pieces of text split at sep (empty pieces dropped when skipEmpty).
Val splitToList(CInstance* self, CInstance* other, const std::string& text, const std::string& sep, bool skipEmpty,
                bool numbers) {
  Val list = ds_list_create(self, other);
  std::vector<std::string> pieces = levelshare::Split(text, sep, skipEmpty);
  bool endsWithSeparator = !sep.empty() && text.size() >= sep.size() && text.compare(text.size() - sep.size(), sep.size(), sep) == 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    bool last = i + 1 == pieces.size() && !endsWithSeparator;
    ds_list_add(self, other, {list, numbers && !last ? Val(std::strtod(pieces[i].c_str(), nullptr)) : Val(pieces[i])});
  }
  return list;
}

}  // namespace

SValue* ksc_Script_begin_ep_load(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  Val level = gm::Global(G::num);
  Val str = firstLine(self, other, Val("edt") + Val(level.Text()) + Val(".s"));
  gm::Set(self, V::str, str);
  gm::CallScript(ksc_Script_load_ep_level, self, other, {str});
  return result;
}

SValue* ksc_Script_begin_usr_load(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  Val str = gm::Global(G::usr_data);
  gm::Set(self, V::str, str);
  gm::CallScript(ksc_Script_load_ep_level, self, other, {str});
  return result;
}

SValue* ksc_Script_ed_clear(CInstance* self, CInstance* other, SValue* result, int, SValue**) {
  destroyAll(ob::editorpar, self, other);
  return result;
}

SValue* ksc_Script_Ephr(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  Val x = gm::GetOf(ob::ebgr, vx) + Val(100), y = gm::GetOf(ob::ebgr, vy) - Val(25);
  Val phrase = instance_create(self, other, {x, y, ob::ephrase});
  gm::SetOf(phrase, V::s, argc > 0 ? gm::Argument(args, 0) : Val(""));
  return result;
}

SValue* ksc_Script_string_parse(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  std::string text = textArgument(args, argc, 0), sep = textArgument(args, argc, 1);
  bool skip = argc > 2 && gm::Truth(gm::Argument(args, 2));
  return ret(result, splitToList(self, other, text, sep, skip, false));
}

SValue* ksc_Script_Write(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  Val list = argc > 0 ? gm::Argument(args, 0) : Val(-1);
  std::string text;
  int32_t n = ds_list_size(self, other, {list}).Int();
  for (int32_t i = 0; i < n; ++i) text += ds_list_find_value(self, other, {list, i}).Text() + "|";
  return ret(result, Val(text));
}

SValue* ksc_Script_ListParse(CInstance* self, CInstance* other, SValue* result, int argc, SValue** args) {
  return ret(result, splitToList(self, other, textArgument(args, argc, 0), "|", true, true));
}

std::string LevelServer_Base() {
  std::unique_ptr<IniFile> ini(new IniFile());
  std::string text = settingsText();
  ini->OpenFromString(text.c_str());
  std::string host = ini->ReadString("SERVER", "host", levelshare::kDefaultHost);
  int64_t port = ini->ReadInt("SERVER", "port", levelshare::kDefaultPort);
  return levelshare::ServerBase(host, port);
}
