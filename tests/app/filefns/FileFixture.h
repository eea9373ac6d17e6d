// The File family registered over the two roots of the file access policy, with calls by name and the
// run-time errors and DebugConsole lines they leave.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/builtins/Function/Function_File.h"
#include "engine/builtins/Function/Library_Services.h"
#include "core/files/PolicyFixture.h"
#include "support/BuiltInCaller.h"

class FileFns : public PolicyFixture {
 protected:
  void SetUp() override {
    PolicyFixture::SetUp();
    InitFileFunctions();
    builtintest::ResetErrors();
  }
  void TearDown() override {
    File_CloseAllBinFiles();
    File_CloseAllTextFiles();
    File_FindReset();
    File_IniClose();
    File_RegistryClear();
    builtintest::ResetErrors();
    PolicyFixture::TearDown();
  }

  // A real result of a built-in.
  double Num(const char* name, std::initializer_list<SValue> args) { return builtintest::Call(name, args).real(); }
  // A string result of a built-in.
  std::string Str(const char* name, std::initializer_list<SValue> args) {
    return builtintest::Call(name, args).textOrMark();
  }
  // The message of the last run-time error without the frame around it ("" when none), cleared.
  static std::string Error() {
    std::string shown = builtintest::TakeError();
    size_t begin = shown.find("\n\n\n");
    if (begin == std::string::npos) return shown;
    begin += 3;
    size_t end = shown.find("\n#", begin);
    return shown.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

