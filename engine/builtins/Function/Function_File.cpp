// The File family's one table in registration order and its registration: binary and text files, the
// older single file, searching and managing files, file names, programs and the environment, then ini
// files, the registry, HTTP, JSON and zip.
#include "engine/builtins/Function/Function_File.h"

#include "engine/builtins/Function/Function_File_Internal.h"
#include "engine/builtins/Function/Function_Zip.h"
#include "engine/builtins/Function/Library_Services.h"

namespace {

// Binds the script-visible names of the file built-ins to the functions behind them and hands them
// to the engine in one go. Each row holds a name, a function and a number of arguments:
// file_bin_open takes a name and a mode, hence 2, while file_close works on the single older file
// and takes 0. InitFileFunctions clears the handles and the folder search that these functions
// share, then registers the rows. Five registry names point at the same function, so a function
// may serve several rows.
constexpr SBuiltInEntry kFileTable[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_eof", F_FileEof, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"registry_write_string", F_RegistryWriteString, 2},
    {"registry_write_real", F_RegistryWriteReal, 2},
    {"registry_read_string", F_RegistryReadString, 1},
    {"registry_read_real", F_RegistryReadReal, 1},
    {"registry_exists", F_RegistryExists, 1},
    {"registry_write_string_ext", F_RegistryNothing, 3},
    {"registry_write_real_ext", F_RegistryNothing, 3},
    {"registry_read_string_ext", F_RegistryReadStringExt, 2},
    {"registry_read_real_ext", F_RegistryNothing, 2},
    {"registry_exists_ext", F_RegistryNothing, 2},
    {"registry_set_root", F_RegistryNothing, 1},
    {"http_get", F_HttpGet, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecodeBuiltIn, 1},
    {"zip_unzip", F_ZipUnzip, 2},
};
// Dividing the table's size by that of one row gives the number of rows, checked while compiling.
// Adding or dropping a row stops the build until 82 is changed too, and the count named in
// Function_File.h has to follow. Only the count is compared, so check the function and argument
// number of a changed row by eye.
static_assert(sizeof kFileTable / sizeof kFileTable[0] == 82);

}  // namespace

// Clears before it registers, so a handle or search left open by an earlier run does not carry
// over. On a first call the tables are still zeroed and the three resets find nothing to close.
// The open ini file and the registry are not touched here; File_IniClose and File_RegistryClear
// are for those.
void InitFileFunctions() {
  File_CloseAllBinFiles();
  // This also closes the older single file, which sits in entry 0 of the text table.
  File_CloseAllTextFiles();
  File_FindReset();
  Code_Function_RegisterTable(kFileTable);
}
