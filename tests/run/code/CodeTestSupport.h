// Shared fixture of the code tests: a clean error state and settings, no compiled-code table and no
// loaded data before and after each test, and a way to load a data file written by the data writer.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Hooks.h"
#include "engine/world/Object/Event.h"
#include "engine/core/Option/GameOptions.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/code/Script.h"
#include "engine/core/VarStore/Variable.h"
#include "tools/DataFile/DataFileWriter.h"

namespace codetest {

class CodeTest : public testing::Test {
 protected:
  void SetUp() override {
    Loader_SetExitOnFailure(false);
    Runner_Settings().showErrorDialogs = 1;
    Runner_Settings().runtimeCodeOnBytecode = 1;
    Runner_Settings().exitCode = 0;
    Error_FreeState();
    Variable_CreateGlobals();
  }
  void TearDown() override {
    Script_FreeAll();
    Code_FreeList();
    Library_FreeInitCode();
    Code_SetCompiledTable(nullptr, 0);
    Code_SetHooks(nullptr);
    Error_SetDialogHandler(nullptr);
    Error_FreeState();
    Event_Context() = SEventContext{};
    Event_SetRelative(false);
    Runner_UnloadGame();
    Loader_SetExitOnFailure(true);
    Option_SetDefaults();
    Option_Free();
    Variable_Free();
    Run_SetRoomChange(kRoomChangeNone);
    Runner_Settings().showErrorDialogs = 1;
    Runner_Settings().runtimeCodeOnBytecode = 1;
    Runner_Settings().exitCode = 0;
  }

  // Writes and loads a data file through both passes; false with a failure message.
  static bool LoadGame(const GameDescription& game) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!DataFile_Write(game, &bytes, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    if (!LoadHeader(bytes)) return false;
    if (!LoadData()) {
      ADD_FAILURE() << Loader_LastError();
      return false;
    }
    return true;
  }

  // The first pass over the data (the header and the tables it gives); false, with the loader's message
  // as a failure, when the loader reported an error.
  static bool LoadHeader(const std::vector<uint8_t>& bytes) {
    Runner_SetGameData(bytes.data(), bytes.size());
    LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
    if (!Loader_LastError().empty()) {
      ADD_FAILURE() << Loader_LastError();
      return false;
    }
    return true;
  }
  // The second pass over the data; false when the loader reported an error.
  static bool LoadData() { return LoadGameData() && Loader_LastError().empty(); }
};

// A table of count native event functions named "entry_<i>" that record the last index called.
struct NativeTable {
  static inline int lastCalled = -1;
  static inline CInstance* lastSelf = nullptr;
  static inline CInstance* lastOther = nullptr;
  std::vector<std::string> names;
  std::vector<SCompiledCode> entries;

  template <int I>
  static void record(CInstance* self, CInstance* other) {
    lastCalled = I;
    lastSelf = self;
    lastOther = other;
  }
  static void recordAny(CInstance* self, CInstance* other) { record<-2>(self, other); }

  explicit NativeTable(int count) : names(static_cast<size_t>(count)) {
    static const CompiledEventFn kFirst[] = {record<0>, record<1>, record<2>, record<3>};
    for (int i = 0; i < count; ++i) {
      names[static_cast<size_t>(i)] = "entry_" + std::to_string(i);
      CompiledEventFn fn = i < 4 ? kFirst[i] : recordAny;
      entries.push_back(Code_EventEntry(names[static_cast<size_t>(i)].c_str(), fn));
    }
    lastCalled = -1;
  }
  void Install() { Code_SetCompiledTable(entries.data(), static_cast<int32_t>(entries.size())); }
};

}  // namespace codetest
