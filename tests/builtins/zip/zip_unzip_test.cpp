// zip_unzip: extraction into the save area, where the archive is taken from, refusal of entries that
// would leave the target folder (names with "..", absolute names, links in the archive and on disk),
// damaged entries, the name slots and the argument errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Error.h"
#include "engine/builtins/Function/Function_Zip.h"
#include "core/files/PolicyFixture.h"

namespace {

namespace fs = std::filesystem;

// Builds small archives with libzip, extracts them through the script call or the command beneath
// it, and compares the files on disk, the console text and the returned count. The fixture's save
// and game folders lie below one temporary root, so a test can also look for files that landed
// outside the target. The returned number is the archive's entry count, not the number of files
// written, so refusals and failures are checked separately through messages and files.
struct ZipEntry {
  std::string name;
  std::string data;
  bool link = false;  // stored as a Unix symbolic link whose target is data
};

// Writes a zip archive of the entries with libzip; a name ending in '/' is a folder entry.
void MakeArchive(const std::string& path, const std::vector<ZipEntry>& entries) {
  // The archive may be the first thing written to its folder.
  fs::create_directories(fs::path(path).parent_path());
  int error = 0;
  // Truncating lets a test write the same path again without keeping entries of the earlier
  // archive.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // A fatal assertion leaves only this function; the calling test carries on.
  ASSERT_NE(archive, nullptr) << "libzip error " << error;
  for (const ZipEntry& e : entries) {
    zip_int64_t index;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The 0 leaves the bytes with the caller, and libzip reads them no earlier than zip_close,
      // so the entries must stay alive and unchanged until then.
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      ASSERT_NE(source, nullptr);
      index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // A successful add hands the source to the archive; after a failed one it still belongs to
      // this code.
      if (index < 0) zip_source_free(source);
    }
    ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
    if (e.link) {
      // For a Unix entry the upper 16 bits of the attributes hold the file mode: S_IFLNK | 0777 is
      // 0xA1FF, stored as 0xA1FF0000.
      ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
                0);
    }
  }
  // The archive reaches the disk only here, so a failure to write shows up at this call.
  ASSERT_EQ(zip_close(archive), 0);
}

// Every file or link below root, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> out;
  // is_directory() follows links, so the link test is needed to list a link to a folder. The
  // iterator does not descend into such links.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_symlink() || !e.is_directory()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ZipUnzip : public PolicyFixture {
 protected:
  // zip_unzip called as a script calls it; the result's real.
  double Unzip(const char* archive, const char* folder) {
    // The two strings belong to this function and are freed after the call. The result's kind is
    // checked before its real is read, as other kinds share the same storage.
    SValue args[2]{};
    Value_SetString(&args[0], archive);
    Value_SetString(&args[1], folder);
    SValue result{};
    F_ZipUnzip(result, nullptr, nullptr, 2, args);
    Value_Free(&args[0]);
    Value_Free(&args[1]);
    EXPECT_EQ(Value_Kind(&result), KIND_REAL);
    return result.value.real;
  }
  // Where a file ends up on disk when the script names the folder "out".
  std::string Out(const std::string& name) const { return save + "/out/" + name; }
};

TEST_F(ZipUnzip, ExtractsEveryEntryOfNonZeroSizeIntoTheSaveArea) {
  MakeArchive(save + "/pack.zip", {{"a.txt", "alpha"},
                                   {"sub/deep/b.txt", std::string(200000, 'b')},
                                   {"empty_dir/", ""},
                                   {"empty.txt", ""},
                                   {"win\\c.txt", "gamma"},
                                   {"./dot/d.txt", "delta"}});
  // Six entries are counted although the folder and the empty file leave nothing on disk.
  EXPECT_EQ(Unzip("pack.zip", "out"), 6.0);
  EXPECT_EQ(ReadFileText(Out("a.txt")), "alpha");
  EXPECT_EQ(ReadFileText(Out("sub/deep/b.txt")), std::string(200000, 'b'));
  // The backslash in the entry's name acts as a folder separator.
  EXPECT_EQ(ReadFileText(Out("win/c.txt")), "gamma");
  EXPECT_EQ(ReadFileText(Out("dot/d.txt")), "delta");
  EXPECT_FALSE(fs::exists(Out("empty.txt"))) << "entries of size 0 are skipped";
  EXPECT_FALSE(fs::exists(Out("empty_dir")));
  EXPECT_EQ(console.text.find("UNZIP"), std::string::npos) << console.text;
  // A second extraction replaces the files.
  MakeArchive(save + "/pack.zip", {{"a.txt", "A"}});
  // The count is that of the new archive alone; files from the first extraction are not part of
  // it.
  EXPECT_EQ(Unzip("pack.zip", "out"), 1.0);
  EXPECT_EQ(ReadFileText(Out("a.txt")), "A");
}

TEST_F(ZipUnzip, RefusesEntriesThatLeaveTheTargetFolder) {
  // The save area lies two levels below the root, as xdg/KestrunTest, so going up from "out" still
  // lands where FilesBelow can see it.
  std::string root = fs::path(save).parent_path().parent_path().string();  // holds the game folder too
  // Six names and three link targets are refused. "ok/.." would only lead back to the target
  // folder and is refused all the same. Link targets count from the link's own folder: from
  // out/sub, "../../escape8" leaves "out", while "../good.txt" stays in it.
  MakeArchive(game + "/slip.zip", {{"../escape1.txt", "x"},
                                   {"sub/../../escape2.txt", "x"},
                                   {"..\\escape3.txt", "x"},
                                   {"ok/..", "x"},
                                   {root + "/escape4.txt", "x"},
                                   {"\\escape5.txt", "x"},
                                   {"up", "../../escape6", true},
                                   {"abs", root + "/escape7", true},
                                   {"sub/far", "../../escape8", true},
                                   {"sub/inner", "../good.txt", true},
                                   {"good.txt", "fine"}});
  EXPECT_EQ(Unzip("slip.zip", "out"), 11.0) << "the result counts every entry of the archive";
  EXPECT_EQ(Count(console.text, "UNZIP: Refused entry"), 9u) << console.text;
  EXPECT_NE(console.text.find("UNZIP: Refused entry '../escape1.txt'"), std::string::npos);
  // Comparing the whole listing also catches a file written under an unexpected name.
  EXPECT_EQ(FilesBelow(root),
            (std::set<std::string>{"game/slip.zip", "xdg/KestrunTest/out/good.txt", "xdg/KestrunTest/out/sub/inner"}));
  // A link that stays inside is written as a plain file holding its target: no link is ever made.
  EXPECT_FALSE(fs::is_symlink(Out("sub/inner")));
  EXPECT_EQ(ReadFileText(Out("sub/inner")), "../good.txt");
  EXPECT_EQ(ReadFileText(Out("good.txt")), "fine");
}

TEST_F(ZipUnzip, DoesNotFollowLinksAlreadyInTheTargetFolder) {
  std::string outside = fs::path(save).parent_path().parent_path().string() + "/outside";
  fs::create_directories(outside);
  fs::create_directories(Out(""));
  fs::create_directory_symlink(outside, Out("linkdir"));
  // The link's target does not exist, so a write through it would create target.txt in the outside
  // folder.
  fs::create_symlink(outside + "/target.txt", Out("linkfile"));
  MakeArchive(save + "/pack.zip", {{"linkdir/x.txt", "x"}, {"linkfile", "x"}, {"linkdir/deeper/y.txt", "y"}});
  EXPECT_EQ(Unzip("pack.zip", "out"), 3.0);
  EXPECT_EQ(Count(console.text, "UNZIP: Refused entry"), 3u) << console.text;
  // An empty folder also rules out "deeper", which could have been created before the write was
  // refused.
  EXPECT_TRUE(fs::is_empty(outside));
  // is_symlink looks at the link itself, so this shows it was not replaced by a plain file.
  EXPECT_TRUE(fs::is_symlink(Out("linkfile")));
}

TEST_F(ZipUnzip, TakesTheArchiveFromTheSaveAreaThenTheGameFolder) {
  MakeArchive(game + "/pack.zip", {{"from.txt", "game"}});
  // The two archives differ in entry count as well as in text, so the result alone tells which one
  // was opened.
  MakeArchive(save + "/pack.zip", {{"from.txt", "save"}, {"second.txt", "2"}});
  EXPECT_EQ(Unzip("pack.zip", "out"), 2.0);
  EXPECT_EQ(ReadFileText(Out("from.txt")), "save");
  fs::remove(save + "/pack.zip");
  EXPECT_EQ(Unzip("pack.zip", "out"), 1.0);
  EXPECT_EQ(ReadFileText(Out("from.txt")), "game");
  EXPECT_EQ(Unzip("missing.zip", "out"), 0.0);
  // The message names the save area's path even though the game folder has no such file either.
  EXPECT_NE(console.text.find("Unable to open " + save + "/missing.zip for decompression\n"), std::string::npos)
      << console.text;
  // A file that exists but cannot be read as an archive gives the same message and the same 0 as a
  // missing one.
  WriteFileText(save + "/notzip.zip", "this is no archive");
  EXPECT_EQ(Unzip("notzip.zip", "out"), 0.0);
  EXPECT_NE(console.text.find("Unable to open " + save + "/notzip.zip for decompression\n"), std::string::npos);
}

TEST_F(ZipUnzip, AFolderOutsideTheRootsGetsNothing) {
  std::string elsewhere = fs::path(save).parent_path().parent_path().string() + "/elsewhere";
  MakeArchive(save + "/pack.zip", {{"a.txt", "alpha"}});
  // The entry is counted although the write is refused, and the folder itself is not created.
  EXPECT_EQ(Unzip("pack.zip", elsewhere.c_str()), 1.0);
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_NE(console.text.find("Error! not allowing save with filename"), std::string::npos);
  EXPECT_NE(console.text.find("UNZIP: Failed to write compressed file entry :o\n"), std::string::npos);
}

TEST_F(ZipUnzip, ADamagedEntryIsReportedRemovedAndTheNextOneWritten) {
  std::string path = save + "/pack.zip";
  std::string text;
  // The text is 48890 bytes long, so even compressed it reaches well beyond the bytes changed
  // below.
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  MakeArchive(path, {{"bad.txt", text}, {"ok.txt", "fine"}});
  // The first entry's data starts after its 30-byte local header and its 7-byte name.
  std::string bytes = ReadFileText(path);
  // Offset 60 is 23 bytes into the data, which starts at 30 + 7 = 37. The headers stay intact, so
  // the archive still opens and only this entry fails.
  for (size_t i = 60; i < 90; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // extraction reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The read error is printed to standard output and the write error to the console text, so both
  // have to be watched.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Unzip("pack.zip", "out"), 2.0);
  std::string stdoutText = testing::internal::GetCapturedStdout();
  EXPECT_NE(stdoutText.find("read underflow detected"), std::string::npos);
  EXPECT_NE(console.text.find("UNZIP: Failed to write compressed file entry :o\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(Out("bad.txt"))) << "a half-written file is removed";
  EXPECT_EQ(ReadFileText(Out("ok.txt")), "fine");
}

TEST_F(ZipUnzip, NameSlotsAndEntriesThatDifferInCaseOnly) {
  MakeArchive(save + "/pack.zip", {{"A.txt", "upper"}, {"a.txt", "lower"}, {"../bad", "x"}, {"zz", "z"}});
  char names[3][64];
  // The filler shows that the refused entry's slot was really written as an empty string and not
  // left alone.
  std::memset(names, '#', sizeof names);
  // Slots follow the entry order: three slots of 64 bytes take the first three entries, and the
  // result still counts all four.
  EXPECT_EQ(Command_ZipUnzip((save + "/pack.zip").c_str(), "out", &names[0][0], 3, 64), 4);
  EXPECT_EQ(std::string(names[0]), save + "/out/A.txt");
  EXPECT_EQ(std::string(names[1]), save + "/out/a.txt");
  EXPECT_EQ(std::string(names[2]), "") << "a refused entry has no name";
  EXPECT_EQ(ReadFileText(Out("A.txt")), "upper");
  EXPECT_EQ(ReadFileText(Out("a.txt")), "lower");
  EXPECT_EQ(ReadFileText(Out("zz")), "z") << "entries past the slots are still extracted";
  char cut[2][8];
  EXPECT_EQ(Command_ZipUnzip((save + "/pack.zip").c_str(), "out", &cut[0][0], 2, 8), 4);
  // A slot of 8 bytes holds 7 characters and the terminator, so a longer path is cut and not
  // written into the next slot.
  EXPECT_EQ(std::string(cut[0]), (save + "/out/A.txt").substr(0, 7));
}

TEST_F(ZipUnzip, ArgumentErrors) {
  SValue args[2]{};
  SValue result{};
  F_ZipUnzip(result, nullptr, nullptr, 1, args);
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find("Wrong number of arguments to function or script."),
            std::string::npos);
  Value_SetString(&args[1], "out");
  Value_SetReal(&args[0], 3);
  // Without this the next check could pass on the message of the call before.
  Error_SetLastShown(nullptr);
  F_ZipUnzip(result, nullptr, nullptr, 2, args);
  ASSERT_NE(Error_LastShown(), nullptr);
  EXPECT_NE(std::string(Error_LastShown()).find("Wrong type of arguments to zip_unzip()"), std::string::npos);
  EXPECT_EQ(result.value.real, 0.0);
  // Only the second argument holds a string; the first is a plain number with nothing to free.
  Value_Free(&args[1]);
  EXPECT_FALSE(fs::exists(Out("")));
}

}  // namespace
