// Root start-up: the command line and its options, the start-up sequence, shut-down and restart.
#include "engine/app/Kestrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Host/Heap/Heap.h"
#include "engine/core/Base/Common.h"
#include "engine/core/Base/Console.h"
#include "engine/core/Base/Digest.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/core/Base/Timing.h"
#include "engine/render/VertexBuffer/Buffer_Vertex.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Arguments.h"
#include "engine/code/Code_Constant.h"
#include "engine/code/Code_Error.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/code/Code_ErrorEntry.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/code/VM_Entry.h"
#include "engine/debug/Debug_Services.h"
#include "engine/builtins/Function/Library_Services.h"
#include "engine/render/Graphics_API/Graphics_Device.h"
#include "engine/render/Graphics_API/Graphics_Services.h"
#include "engine/render/Drawing/Graphics_Texture.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/render/Graphics_API/Graphics_Window.h"
#include "engine/input/IO_Main.h"
#include "engine/input/IO_Services.h"
#include "engine/net/Networking/Network_Services.h"
#include "engine/code/Code_Hooks.h"
#include "engine/world/Object/Event.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Object/Object.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/debug/Debug_Frame.h"
#include "engine/debug/ErrorForm.h"
#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/builtins/Function/Function_D3D.h"
#include "engine/builtins/Function/Function_DS.h"
#include "engine/builtins/Function/Function_Game.h"
#include "engine/builtins/Function/Function_Graphics.h"
#include "engine/builtins/Function/Function_Math.h"
#include "engine/builtins/Function/Function_Misc.h"
#include "engine/builtins/Function/Function_Particle.h"
#include "engine/builtins/Function/Function_Resource.h"
#include "engine/run/GameSave/GameSave.h"
#include "engine/world/Motion/MotionGrid.h"
#include "engine/core/Async/Async.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/run/FrameLoop/Run_Transition.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/System/Platform.h"
#include "Host/Http/Http.h"
#include "engine/world/Timeline/TimeLine.h"
#include "engine/world/Path/Path.h"
#include "engine/code/Script.h"
#include "engine/physics/Physics_Services.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/render/Graphics_API/Shader.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "engine/run/FrameLoop/Run_Score.h"
#include "engine/audio/Audio_Services.h"
#include "engine/assets/RoomDraw/Assets_Services.h"
#include "engine/core/Files/Support_File.h"
#include "engine/builtins/BuiltinVars/Variable_BuiltIn.h"
#include "engine/assets/Background/Background_Access.h"
#include "engine/assets/Background/Background_Room.h"
#include "engine/assets/Font/Font_Access.h"
#include "engine/world/Room/Room_Access.h"
#include "engine/code/Script_Access.h"
#include "engine/audio/Sound_Access.h"
#include "engine/assets/Sprite/Sprite_Access.h"
#include "engine/world/Timeline/TimeLine_Access.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/render/Graphics_API/Graphics_Display.h"
#include "engine/render/Graphics_API/Graphics_Rectangle.h"
#include "engine/render/Graphics_API/RenderHooks.h"
#include "engine/net/Networking/Tobrin_Tick.h"
#include "engine/world/Object/WorldHooks.h"
#include "engine/run/FrameLoop/Run_Hooks.h"
#include "engine/builtins/Function/Function_Platform.h"
#include "engine/physics/Physics_Object.h"
#include "engine/physics/Physics_World.h"
#include "engine/assets/Sprite/Sprite_Collision.h"
#include "engine/core/VarStore/Variable_Global.h"
#include "engine/world/Object/Object_Access.h"
#include "engine/assets/Background/Background_Table.h"
#include "engine/assets/Font/Font_Table.h"
#include "engine/assets/Sprite/Sprite_Table.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Sound_Legacy.h"
#include "engine/audio/Sound_Table.h"
#include "engine/run/FrameLoop/Run_DeferredAccess.h"
#include "engine/core/VarStore/Variable_Hooks.h"
#include "engine/world/Object/Instance_Access.h"
#include "engine/core/Platform/MemoryManager.h"


// Takes the runner from its command line to a running game and back down. Runner_ParseCommandLine
// turns the options into the shared run settings, where later steps also leave an exit code when
// they fail. Runner_Init installs the tables of callbacks through which lower layers reach higher
// ones, and prepares what can be ready before there is a window. Runner_Startup reads the game's
// header, makes the window and the graphics, and ends in PrepareGame, which loads the game data
// and starts the run. Runner_StopDevices and Runner_Shutdown release what these steps set up, the
// window last.
void Runner_ParseCommandLine(const char* text) {
  RunSettings& s = Runner_Settings();
  // Only the fields listed here start afresh on each parse. Others, such as callTrace,
  // showErrorDialogs and the file names, keep their earlier value unless an option sets them.
  s.debugMode = 0;
  s.externalCallsOff = 0;
  s.inputRecording = 0;
  s.inputPlayback = 0;
  s.runtimeCodeOnBytecode = 1;
  s.noAudio = 0;
  s.neverFullScreen = 0;
  s.debugOverlayFlags = 0;
  Runner_ClearArguments();
  if (!text) return;
  // Skips separators; true when a token follows.
  auto more = [&](int pos) {
    while (text[pos] && static_cast<unsigned char>(text[pos]) < '!') ++pos;
    // `more` takes its position by value, so it only looks ahead and the caller's position stays
    // put. Everything below '!' separates tokens, which covers the space, tabs and line ends; the
    // unsigned cast keeps bytes from 0x80 up as part of a token.
    return text[pos] != '\0';
  };
  // The option's value: the next token, or an empty text when none follows.
  auto value = [&](int& pos) -> const char* {
    // The next token is taken whatever it looks like: "-game -debug" makes "-debug" the file name
    // and does not turn debugging on. An option at the very end gets the empty text.
    if (!more(pos)) return "";
    pos = Runner_NextArgument(pos, text);
    return Runner_TokenBuffer();
  };
  int pos = 0;
  // A token that matches no option is passed over without a message.
  while (more(pos)) {
    pos = Runner_NextArgument(pos, text);
    // A copy, because value() reads the option's argument through the same token buffer.
    std::string t = Runner_TokenBuffer();
    if (t == "-debug") {
      // This counts only while no game file is named, so the order matters: "-debug -game a" turns
      // debugging on, "-game a -debug" does not.
      if (!s.gameFileName) {
        s.debugMode = 1;
        s.debugOverlayFlags = 2;
        Physics_InstallAssertHook();
      }
    } else if (t == "-trace") {
      s.callTrace = 1;
    } else if (t == "-ext") {
      s.externalCallsOff = 1;
    } else if (t == "-noerrors") {
      s.showErrorDialogs = 0;
    } else if (t == "-oldexec") {
      s.runtimeCodeOnBytecode = 0;
    } else if (t == "-noaudio") {
      s.noAudio = 1;
    } else if (t == "-inawindow") {
      s.neverFullScreen = 1;
    } else if (t == "-game") {
      Runner_ReplaceText(&s.gameFileName, value(pos));
    } else if (t == "-exit") {
      Runner_ReplaceText(&s.exitValue, value(pos));
    } else if (t == "-dir") {
      Runner_ReplaceText(&s.dirValue, value(pos));
    } else if (t == "-record") {
      // Recording and playback share inputFileName, so when both options are given the later one
      // names the file.
      s.inputRecording = 1;
      Runner_ReplaceText(&s.inputFileName, value(pos));
    } else if (t == "-steam") {
      s.platformFlag = 1;
    } else if (t == "-software") {
      s.softwareVertexProcessing = 1;
    } else if (t == "-intel") {
      s.manualClearWorkaround = 1;
      s.batchWorkaround = 1;
    } else if (t == "-audiodebug") {
      // This adds a bit, while -debug assigns the whole value: "-debug -audiodebug" gives 0x12,
      // but "-audiodebug -debug" leaves 2.
      s.debugOverlayFlags |= 0x10;
    } else if (t == "-vanillaGFX") {
      s.noAdapterWorkarounds = 1;
    } else if (t == "-playback") {
      s.inputPlayback = 1;
      Runner_ReplaceText(&s.inputFileName, value(pos));
    } else if (t == "-output") {
      s.logConsoleToFile = 1;
      Runner_ReplaceText(&s.logConsoleFileName, value(pos));
    } else if (t == "-debugoutput") {
      s.debugConsoleToFile = 1;
      Runner_ReplaceText(&s.debugConsoleFileName, value(pos));
    }
  }
}

namespace {
// The names and the temporary instance that code execution and error reports ask for.
const SCodeHooks kCodeHooks = {nullptr, nullptr, Object_GetName, TimeLine_GetName, Instance_CreateTemporary,
                                     Instance_DestroyTemporary};
}  // namespace

// The tables are static, so the pointers handed out below stay valid after the return. Their
// entries are matched to the fields by position alone: two neighbours of the same type, such as
// the window's width and height, would compile just as well if swapped.
void Runner_InstallHooks() {
  static const SCoreHooks kCoreHooks = {
      Runner_PumpMessages,
      GR_D3D_PrepareForDialog,
      GR_Window_GetCaption,
      GR_Window_SetColour,
      Runner_WindowWidth,
      Runner_WindowHeight,
      [](const char* line) {
        DebugForm_OnConsoleOutput(line);
        Debug_AppendConsoleText(line);
      },
      VM_CurrentBuiltInName,
      VM_ReportFatalError,
      Error_ShowRuntime,
  };
  static const SLoaderHooks kLoaderHooks = {InitKSCFunctions, SelectGameFile};
  // The last entry ends the game by asking for a room change to kRoomChangeQuit, not by leaving
  // the process on the spot, so the shut-down steps can still run.
  static const SErrorHooks kErrorHooks = {ErrorForm_Show, Debug_IsConnected, Debug_WaitAtError, IO_Clear,
                                          [] { Run_SetRoomChange(kRoomChangeQuit); }};
  // Some entries are the results of calls, such as Instance_VariableListField(), and not functions
  // to call later. They are worked out once, when this function first runs, and keep that value
  // from then on.
  static const SVariableHooks kGameWorld = {
      Instance_Get,
      Object_Get,
      Instance_GetVariableList,
      Instance_GetSlots,
      Instance_IsDestroyed,
      Instance_IsDeactivated,
      Instance_GetObjectIndex,
      Object_ForEachInstance,
      Room_ForEachActiveInstance,
      Run_ForEachObjectChange,
      Run_ForEachActivation,
      Instance_VariableListField(),
      Object_CollectLiveInstances,
      Instance_IdChangesWord(),
      Instance_DestroyMarksWord(),
  };
  static const SWorldHooks kWorldHooks = {
      PerformEventInstance,
      Events_PerformListed,
      [] { return Run_GetRoomChange() != kRoomChangeNone; },
      Run_FramesPerSecond,
      PhysicsWorld_Create,
      PhysicsWorld_SetGravity,
      PhysicsWorld_CopyFrom,
      PhysicsWorld_Destroy,
      PhysicsWorld_GetScale,
      PhysicsWorld_BindFixture,
      PhysicsWorld_DestroyBody,
      PhysicsObject_Destroy,
      [](int32_t index, int32_t* width, int32_t* height) {
        // An index without a background gives false and leaves width and height untouched, so the
        // caller may use them only after true.
        const CBackground* b = Background_Exists(index) ? Background_Get(index) : nullptr;
        if (!b) return false;
        *width = b->GetWidth();
        *height = b->GetHeight();
        return true;
      },
      GR_Display_ResetGUI,
      GR_Draw_RectangleColour,
      Sprite_InstanceHooks(),
  };
  static const SRenderHooks kRenderHooks = {
      Tobrin_RaiseOSPauseEvent, IO_GetDeviceMouseX,    IO_GetDeviceMouseY,    DebugOverlay_Init,
      DebugOverlay_EndFrame,    DebugOverlay_Shutdown, DebugOverlay_GetFPSFigures,
  };
  static const SBufferTableHooks kBufferHooks = {AsyncSaveLoad_ForgetBuffer, AsyncSaveLoad_ResetGroup};
  static const SRunHooks kRunHooks = {
      Debug_Update,
      [] { return DebugForm_Get() != nullptr; },
      [] { DebugForm_Create(); },
      DebugForm_Delete,
      [] {
        // The form is looked up on every call, since it is created and deleted through the
        // neighbouring hooks and may not exist at this moment.
        if (CDebugForm* form = DebugForm_Get()) form->Update();
      },
      Push_ProcessEvents,
  };
  Core_SetHooks(&kCoreHooks);
  Buffer_SetTableHooks(&kBufferHooks);
  Variable_SetDefaultHooks(&kGameWorld);
  // Identifiers name resources in this order of kinds.
  static constexpr CodeResourceKind kResourceKinds[] = {
      {Object_Count, [](int32_t i) { return Object_Exists(i) ? Object_GetName(i) : nullptr; }, false},
      {Sprite_Count, [](int32_t i) { return Sprite_Exists(i) ? Sprite_GetName(i) : nullptr; }, false},
      {Sound_Count, [](int32_t i) { return Sound_Exists(i) ? Sound_GetName(i) : nullptr; }, false},
      {Audio_AssetCount, Audio_AssetName, true},
      {Background_Count, [](int32_t i) { return Background_Exists(i) ? Background_GetName(i) : nullptr; }, false},
      {Path_Count, [](int32_t i) { return Path_Exists(i) ? Path_GetName(i) : nullptr; }, false},
      {Font_Count, [](int32_t i) { return Font_Exists(i) ? Font_GetName(i) : nullptr; }, false},
      {TimeLine_Count, [](int32_t i) { return TimeLine_Exists(i) ? TimeLine_GetName(i) : nullptr; }, false},
      {Script_Count, [](int32_t i) { return Script_Exists(i) ? Script_GetName(i) : nullptr; }, false},
      {Room_Count, [](int32_t i) { return Room_Exists(i) ? Room_GetName(i) : nullptr; }, false},
  };
  // The count comes from the table's size, ten rows now, so a new kind of resource needs only a
  // new row. Its place in the table matters, and its name function has to give null for an index
  // that is not in use.
  Code_Constant_SetResourceKinds(kResourceKinds, sizeof kResourceKinds / sizeof kResourceKinds[0]);
  World_SetHooks(&kWorldHooks);
  Run_SetHooks(&kRunHooks);
  Render_SetHooks(&kRenderHooks);
  Loader_SetHooks(&kLoaderHooks);
  Error_SetHooks(&kErrorHooks);
}

// No step's result is checked, so this always returns true; failures that can stop the run are
// noticed later, in Runner_Startup and PrepareGame.
bool Runner_Init() {
  Heap_KeepFreedMemory();  // before the game makes its first instance or the device its first frame
  Runner_InstallHooks();
  Sound_OpenHardwareAhead();  // the audio device opens while the window and the game are made
  // These hooks are set here and not in Runner_InstallHooks, so a program that calls only that
  // function does not get them.
  Code_SetHooks(&kCodeHooks);
  // The run layer gets the load handler as a callback and needs no knowledge of GameSave.
  // Runner_Shutdown clears a load that is still queued.
  Run_SetQueuedLoadHandler(GameSave_ProcessQueuedLoad);
  GR_Texture_SetBuiltinImages(nullptr);
  Timing_Init();
  CRC32_Init();
  File_Init();
  GR_Draw_SetCirclePrecision(24);
  Code_Constant_RegisterBuiltIns();
  GR_View_ClearAllMappings();
  Particle_ClearAll();
  Run_InitGlobals();
  Variable_BuiltIn_Init();
  Path_Init();
  Score_Init();
  ProcessMessages();
  return true;
}

// Reached through kLoaderHooks and not called directly here. Each label is written before the step
// it names, so when start-up stops in this function, the last label in the console tells roughly
// where. The labels carry no line break; "Fini" ends their common line.
void InitKSCFunctions() {
  DebugConsole->Output("HighScore..");
  Score_Load();
  DebugConsole->Output("Game..");
  InitGameFunctions();
  DebugConsole->Output("Math..");
  InitMathFunctions();
  DebugConsole->Output("Graphic..");
  InitGraphicFunctions();
  DebugConsole->Output("Action..");
  InitActionFunctions();
  DebugConsole->Output("File..");
  InitFileFunctions();
  DebugConsole->Output("Resource..");
  InitResourceFunctions();
  DebugConsole->Output("Interaction..");
  InitInteractionFunctions();
  DebugConsole->Output("3D..");
  InitD3DFunctions();
  DebugConsole->Output("Particle..");
  InitParticleFunctions();
  DebugConsole->Output("Misc..");
  InitMiscFunctions();
  DebugConsole->Output("DS..");
  InitDSFunctions();
  DebugConsole->Output("Sound..");
  InitSoundFunctions();
  DebugConsole->Output("Physics..");
  InitPhysicsFunctions();
  DebugConsole->Output("Gamepad..");
  InitGamepadFunctions();
  DebugConsole->Output("Buffers..");
  InitBufferFunctions();
  InitVertexFunctions();
  DebugConsole->Output("Networking..");
  InitNetworkingFunctions();
  DebugConsole->Output("Shaders..");
  InitShaderFunctions();
  InitVertexFormatFunctions();
  // Steam and push functions have no label of their own, so a stop in either shows "Shaders.." as
  // the last one.
  InitSteamFunctions();
  InitPushFunctions();
  DebugConsole->Output("Tobrin..");
  InitTobrinFunctions();
  InitWindowsStoreFunctions();
  DebugConsole->Output("Fini\n");
}

void Runner_Startup() {
  RunnerLoadGame();
  DebugConsole->Output("Get Resolution\n");
  // The header has to be read before the window is made, as it carries the window's size, and
  // before Loader_HasSounds is asked.
  LoadGameHeader(Runner_GameData(), Runner_GameDataSize());
  if (Loader_HasSounds()) Sound_PrepareHardwareAhead();  // the mixer is made while the window is
  DebugConsole->Output("Create Window\n");
  GR_Window_Create(Runner_WindowWidth(), Runner_WindowHeight());
  DebugConsole->Output("Init Graphics\n");
  // The function returns nothing, so a caller learns of this failure only from exitCode. Input,
  // the VM and PrepareGame are all skipped.
  if (!Runner_InitGraphics()) {
    Runner_Settings().exitCode = 1;  // the cycle ends in order, and the run reports its failure
    return;
  }
  DebugConsole->Output("IO Init\n");
  IO_Init();
  DebugConsole->Output("Process Messages\n");
  ProcessMessages();
  DebugConsole->Output("Start Frame\n");
  GR_D3D_StartFrame();
  DebugConsole->Output("Part Create Textures\n");
  // The textures need the graphics set up above, so this cannot move ahead of Runner_InitGraphics.
  Particle_CreateShapeTextures();
  DebugConsole->Output("Debug Init Remote Interface\n");
  DebugConsole->Output("VM Init\n");
  VM_Init();

  DebugConsole->Output("Create Score Form\n");
  DebugConsole->Output("Create Load Form\n");
  DebugConsole->Output("Create Error Form\n");
  ErrorForm_Init();
  DebugConsole->Output("Do The Work\n");
  // The result can be dropped because PrepareGame sets exitCode itself on both of its failure
  // paths.
  PrepareGame();
}

namespace {
// The remote debugger's server, offered only by a game whose data header asks for debugging (its first
// byte 0), once the data file has been read; the game then waits for a debugger before its first room.
void startDebugServer() {
  RunSettings& s = Runner_Settings();
  if (Runner_HeaderDebugByte() != 0) return;
  if (!s.debugMode) s.newDebugger = 1;
  // With debugMode off, newDebugger has just become 1 and the server starts. With debugMode on, it
  // starts only if newDebugger was already set; 1 and 0 give start = false.
  bool start = !(s.debugMode && !s.newDebugger);
  if (!start || Debug_Server()) return;
  LogConsole->Output("Start debug server\n");
  CDebugServer* server = Debug_CreateServer();
  if (server->Start()) {
    DebuggerCreateIPSocket();
    // Set only once the server runs; otherwise the game would wait for a debugger that has nothing
    // to connect to.
    Run_SetWaitForDebugger(true);
  } else {
    LogConsole->Output("Failed to create debug server\n");
    Debug_DeleteServer();
  }
}
}  // namespace

bool PrepareGame() {
  // The fixed seed makes the C library's rand give the same sequence on every start.
  std::srand(2101988);
  DebugConsole->Output("LoadGameData()\n");
  // A game that cannot be loaded or prepared ends the cycle in order, and the process reports failure.
  if (!LoadGameData()) {
    DebugConsole->Output("Failed to load the game\n");
    Runner_Settings().exitCode = 1;
    return false;
  }
  startDebugServer();
  Variable_CreateGlobals();
  DebugConsole->Output("PrepareGame()\n");
  // A debug server started above is left running on this failure; Runner_Shutdown deletes it.
  if (!Runner_PrepareResources()) {
    Runner_Settings().exitCode = 1;
    return false;
  }
  DebugConsole->Output("Run_Start\n");
  Run_Start();
  return true;
}

// Input and the sound hardware are stopped here alone: Runner_Shutdown calls neither, so a full
// stop needs both functions.
void Runner_StopDevices() {
  IO_Shutdown();
  SoundHardware::Quit();
}

void Runner_Shutdown() {
  // This is also reached by runs that never made a server, since startDebugServer can return
  // early.
  Debug_DeleteServer();
  Tobrin_Shutdown();
  Network_DestroyAll();
  Steam_Shutdown();
  GameSave_ClearQueuedLoad();
  Async_Shutdown();
  Buffer_FreeAll();
  Http_CloseSession();
  // Writes back the scores that InitKSCFunctions loaded, while the file layer is still up;
  // File_Shutdown comes later.
  Score_Save();
  Code_Constant_Free();
  Code_Function_Clear();
  Code_FreeArguments();
  Console_Shutdown();
  MotionGrid_FreeAll();
  GameFunctions_Free();
  Room_Free();
  Physics_Shutdown();
  // Instances, the persistent ones included, go before the object lists and the objects they
  // belong to.
  Instance_FreeAll();
  Run_FreePersistentInstances();
  ObjectLists_Free();
  Object_Free();
  Object_Shutdown();
  Particle_Shutdown();
  Sprite_Shutdown();
  File_Shutdown();
  Background_Shutdown();
  GR_Texture_Shutdown();
  Shader_FreeAll();
  Script_Shutdown();
  Variable_Free();
  Font_Shutdown();
  GR_Text_FreeDefaultFont();
  Library_FreeInitCode();
  File_CloseAllBinFiles();
  // The game data loaded at the start of Runner_Startup is let go only after the sprite,
  // background, font and script tables.
  Runner_UnloadGame();
  Sound_DeleteAll();
  Code_FreeList();
  Transition_Free();
  DS_FreeAll();
  Error_FreeState();
  DebugForm_Delete();
  CProfiler::Shutdown();
  Debug_DeleteServer();
  GR_D3D_LogFPS();
  // The reverse of start-up, where the window came first: the device is shut down while the window
  // it presents to still exists.
  GR_D3D_Shutdown();
  GR_Window_Destroy();
}
