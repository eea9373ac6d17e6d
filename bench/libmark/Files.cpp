// Files as game code uses them: settings written to an ini file and read back, a text file written line
// by line and read back split at commas, reals written and read back, and a map, a list and a grid
// written to texts and read back.
// Our files go to a save area in a temporary folder of the row's own, which the row removes; the Lua
// twins write one temporary file each and remove it.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "bench/bunnymark/InstanceWorld.h"
#include "bench/libmark/Libmark.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/core/Files/FileAccess.h"

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// The save area's base is fixed at its first use, which may come in any row before these (the buffer
// rows reach it too), so this program's whole save area is a temporary folder named after the process,
// set before main runs and removed at exit.
void removeBase();

const std::string& saveBase() {
  static const std::string base = [] {
    std::string path = "/tmp/libmark-save-" + std::to_string(getpid());
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    std::atexit(removeBase);
    return path;
  }();
  return base;
}

void removeBase() { nftw(saveBase().c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }

[[maybe_unused]] const bool kSaveBaseSet = !saveBase().empty();

// The save area while a row runs: the folder made (or found), emptied and removed with everything in it
// at the end of the row.
class SaveFolder {
 public:
  SaveFolder() {
    const std::string& base = saveBase();
    m_ok = (mkdir(base.c_str(), 0700) == 0 || errno == EEXIST) &&
           std::string(GetSaveDirectory()).rfind(base + "/", 0) == 0;
  }
  ~SaveFolder() { removeBase(); }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  bool Ok() const { return m_ok; }

 private:
  bool m_ok = false;
};

bool registerFiles() {
  static bool once = (InitFileFunctions(), true);
  return once;
}

std::string num(long n) { return std::to_string(n); }

// n keys in sections of ten (nine reals and a name each) written with ini_write_real/ini_write_string,
// the file closed, opened again and every key read back.
std::string iniText(long n) {
  std::string sections = num(n / 10);
  return "var s, k, sec, t; ini_open(\"settings.ini\"); for (s = 0; s < " + sections + "; s += 1) { "
         "sec = \"section\" + string(s); for (k = 0; k < 9; k += 1) ini_write_real(sec, \"key\" + string(k), s * 10 + k); "
         "ini_write_string(sec, \"name\", \"player\" + string(s)); } ini_close(); "
         "ini_open(\"settings.ini\"); t = 0; for (s = 0; s < " + sections + "; s += 1) { sec = \"section\" + string(s); "
         "for (k = 0; k < 9; k += 1) t += ini_read_real(sec, \"key\" + string(k), 0); "
         "t += string_length(ini_read_string(sec, \"name\", \"\")); } ini_close(); file_delete(\"settings.ini\"); "
         "return t;";
}

// n lines "i,name<i>,<3i>" written with file_text_write_string and file_text_writeln, then read back
// with file_text_read_string and file_text_readln until file_text_eof, each line cut at its commas.
std::string linesText(long n) {
  return "var f, i, line, p, t; f = file_text_open_write(\"lines.txt\"); for (i = 0; i < " + num(n) + "; i += 1) { "
         "file_text_write_string(f, string(i) + \",name\" + string(i) + \",\" + string(i * 3)); file_text_writeln(f); } "
         "file_text_close(f); f = file_text_open_read(\"lines.txt\"); t = 0; while (!file_text_eof(f)) { "
         "line = file_text_read_string(f); file_text_readln(f); p = string_pos(\",\", line); "
         "t += real(string_copy(line, 1, p - 1)); line = string_delete(line, 1, p); p = string_pos(\",\", line); "
         "t += string_length(string_copy(line, 1, p - 1)); t += real(string_delete(line, 1, p)); } "
         "file_text_close(f); file_delete(\"lines.txt\"); return t;";
}

// n reals (whole numbers and halves) written ten to a line with file_text_write_real, then read back
// with file_text_read_real and file_text_readln until file_text_eof, and summed.
std::string realsText(long n) {
  return "var f, i, k, t; f = file_text_open_write(\"numbers.txt\"); for (i = 0; i < " + num(n) + "; i += 1) { "
         "file_text_write_real(f, (i * 37) mod 1000 + (i mod 2) * 0.5); if (i mod 10 == 9) file_text_writeln(f); } "
         "file_text_close(f); f = file_text_open_read(\"numbers.txt\"); t = 0; while (!file_text_eof(f)) { "
         "for (k = 0; k < 10; k += 1) t += file_text_read_real(f); file_text_readln(f); } file_text_close(f); "
         "file_delete(\"numbers.txt\"); return t;";
}

// A map of n keys, a list of n reals and a grid of about n cells written with ds_*_write and read back
// into new structures with ds_*_read, as a save file stores them.
std::string structuresText(long n) {
  long side = std::lround(std::sqrt(static_cast<double>(n)));
  return "var m, l, g, i, j, tm, tl, tg, m2, l2, g2, s, side; side = " + num(side) + "; m = ds_map_create(); "
         "l = ds_list_create(); g = ds_grid_create(side, side); for (i = 0; i < " + num(n) + "; i += 1) { "
         "ds_map_add(m, \"key\" + string(i), i * 2); ds_list_add(l, i * 0.5); } "
         "for (j = 0; j < side; j += 1) for (i = 0; i < side; i += 1) ds_grid_set(g, i, j, i + j * side); "
         "tm = ds_map_write(m); tl = ds_list_write(l); tg = ds_grid_write(g); "
         "m2 = ds_map_create(); ds_map_read(m2, tm); l2 = ds_list_create(); ds_list_read(l2, tl); "
         "g2 = ds_grid_create(1, 1); ds_grid_read(g2, tg); "
         "s = ds_map_find_value(m2, \"key7\") + ds_map_size(m2) + ds_list_find_value(l2, 3) + ds_list_size(l2) + "
         "ds_grid_get(g2, 1, 1) + ds_grid_width(g2) + string_length(tm) + string_length(tl) + string_length(tg); "
         "ds_map_destroy(m); ds_map_destroy(m2); ds_list_destroy(l); ds_list_destroy(l2); ds_grid_destroy(g); "
         "ds_grid_destroy(g2); return s;";
}

void filesRow(BenchReport& r, const char* lua, long n, std::string (*text)(long), int smallRuns) {
  registerFiles();
  SaveFolder folder;
  if (!folder.Ok()) {
    r.note("no save folder of the row's own");
    return;
  }
  // The engine logs each file it opens and each ini text it reads to the console: kept out of the report.
  Libmark_ReportRuns(
      r, lua, n,
      [&](long size, int runs) {
        BenchQuietStdout quiet;
        return Libmark_RunsSeconds(text(size), runs);
      },
      1.0, "lua5.4", smallRuns);
}

void ini(BenchReport& r) { filesRow(r, "file_ini", 1000, iniText, 10); }
void lines(BenchReport& r) { filesRow(r, "file_text_lines", 5000, linesText, 10); }
void reals(BenchReport& r) { filesRow(r, "file_text_reals", 5000, realsText, 10); }
void structures(BenchReport& r) { filesRow(r, "ds_write_read", 5000, structuresText, 10); }

}  // namespace

BENCH_CASE("files: ini_write_real and ini_write_string of sections of keys, ini_close, read back", ini);
BENCH_CASE("files: a text file written by line, read back with file_text_read_string and split at commas",
           lines);
BENCH_CASE("files: reals written with file_text_write_real, read back with file_text_read_real", reals);
BENCH_CASE("files: ds_map, ds_list and ds_grid written with ds_*_write and read back with ds_*_read", structures);
