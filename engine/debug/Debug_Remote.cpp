// The remote debugger's connection and control: the loopback server and its one client, the handshake,
// pausing, resuming and stepping, the waits at breakpoints and errors, and the background poller.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Timing.h"
#include "engine/code/Code_Function.h"
#include "engine/code/Code_Interpreter.h"
#include "engine/debug/Debug_Dump.h"
#include "engine/debug/Debug_Internal.h"
#include "engine/debug/Debug_Overlay.h"
#include "engine/debug/Debug_Protocol.h"
#include "engine/debug/Debug_Services.h"
#include "engine/debug/Debug_Wire.h"
#include "engine/render/Graphics_API/Graphics_View.h"
#include "engine/input/IO_Main.h"
#include "engine/net/Networking/Network.h"
#include "engine/world/Object/Instance.h"
#include "engine/world/Room/Room.h"
#include "engine/world/Room/Room_Table.h"
#include "engine/run/FrameLoop/Run_Load.h"
#include "engine/run/FrameLoop/Run_Main.h"
#include "Host/Net/DebugSocket.h"
#include "engine/core/Base/CoreHooks.h"

namespace {

constexpr uint16_t kDebugPort = 6502;
// The most that one read can take, 1 MiB; readClient allocates it on first use and
// Debug_DeleteServer gives it back.
constexpr size_t kReceiveSize = 1u << 20;
constexpr int kSendTimeoutMs = 2000;
// In microseconds, like the ping interval below: running code triggers an update once more than
// half a second has passed since the last one.
constexpr int64_t kUpdateInterval = 500000;
constexpr int64_t kPingInterval = 500000;

// The handshake: an 18-byte greeting, the client's {A, B, 16, 0}, the server's {C, D, 12}; a client
// over the limit gets the 6 bytes "KS:BYE".
constexpr char kGreeting[18] = "KESTRUN:NET:HELLO";
constexpr uint32_t kWordA = 0x4B53434E;
constexpr uint32_t kWordB = 0x00010001;
constexpr uint32_t kWordC = 0x4B53534E;
constexpr uint32_t kWordD = 0x00010002;

// A client moves from kNoClient to kGreetingSent when accepted and to kClientConnected once its
// record checks out. The state decides whether readClient takes incoming bytes as the handshake
// record or as requests.
enum ClientState { kNoClient, kGreetingSent, kClientConnected };

struct Debugger {
  CDebugServer* server = nullptr;
  int listener = -1;
  int client = -1;
  ClientState clientState = kNoClient;
  // Follows the finished handshake, not the open socket: a client that has only been greeted
  // leaves this false.
  bool connected = false;
  bool paused = false;
  bool captureConsole = false;
  bool frameWait = true;
  int32_t pickedInstance = -1;
  float fpsTotal = 0;
  int32_t fpsCount = 0;
  int64_t lastUpdate = 0;
  uint8_t lastMouseState = 0;
  int32_t pingSocket = -1;
  bool pingOn = false;
  int64_t lastPing = 0;
  // Borrowed from the caller of Debug_WaitAtError and kept only for the length of that wait.
  const char* lastErrorText = nullptr;
  std::vector<uint8_t> received;
  DebugWriter reply;
  std::thread* poller = nullptr;
  // Atomic because one thread sets it while the poller's loop reads it.
  std::atomic<bool> pollerQuit{false};
};
Debugger gDebugger;

// Builds the word from its lowest byte up, whatever the host's byte order: bytes 10 00 00 00 (hex)
// give 16.
uint32_t wordAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void sendToClient(const uint8_t* bytes, size_t length, void*) {
  HostDebug_Send(gDebugger.client, bytes, length, kSendTimeoutMs);
}

// Frees only the socket and the client slot. Breakpoints, the pause and the connected flag are
// left to clientGone, since a failed handshake must not touch them.
void dropClient() {
  HostDebug_Close(gDebugger.client);
  gDebugger.client = -1;
  gDebugger.clientState = kNoClient;
}

// Takes connections until none is pending. The single slot counts as occupied from the greeting
// on, so a second client is refused even while the first is still in its handshake. If the
// greeting cannot be sent the slot is freed, and the next pending client may take it.
void acceptClients() {
  for (;;) {
    int fd = HostDebug_Accept(gDebugger.listener);
    if (fd < 0) return;
    if (gDebugger.client >= 0) {
      LogConsole->Output("Client Refused: %s\n", "127.0.0.1");
      if (HostDebug_Send(fd, "KS:BYE", 6, kSendTimeoutMs) < 6) LogConsole->Output("send error\n");
      HostDebug_Close(fd);
      continue;
    }
    LogConsole->Output("Client(%d) Connected: %s\n", -1, "127.0.0.1");
    gDebugger.client = fd;
    gDebugger.clientState = kGreetingSent;
    if (HostDebug_Send(fd, kGreeting, sizeof kGreeting, kSendTimeoutMs) < static_cast<long>(sizeof kGreeting)) {
      LogConsole->Output("send error\n");
      dropClient();
    }
  }
}

// The length test comes first because the three words read need 12 bytes. A good record ends the
// pings, which are only needed until a debugger has found the game.
void clientRecord(const uint8_t* bytes, size_t length) {
  if (length < 12 || wordAt(bytes) != kWordA || wordAt(bytes + 4) != kWordB || wordAt(bytes + 8) != 16) {
    dropClient();  // not a debugger of this system
    return;
  }
  DebugWriter record;
  record.U32(kWordC);
  record.U32(kWordD);
  record.U32(12);
  HostDebug_Send(gDebugger.client, record.bytes.data(), record.Size(), kSendTimeoutMs);
  gDebugger.clientState = kClientConnected;
  DebuggerDestroyIPSocket();
  Debug_SetConnected(true);
}

// The state is read before dropClient resets it. Losing a connected debugger resumes the game,
// because otherwise Debug_WaitWhilePaused would go on waiting for a resume that nobody can send.
void clientGone() {
  bool wasConnected = gDebugger.clientState == kClientConnected;
  dropClient();
  if (!wasConnected) return;
  Debug_ClearBreakpoints();
  Debug_SetPaused(false);
  Debug_SetConnected(false);
}

void readClient() {
  if (gDebugger.client < 0) return;
  std::vector<uint8_t>& buffer = gDebugger.received;
  if (buffer.size() != kReceiveSize) buffer.resize(kReceiveSize);
  long n = HostDebug_Receive(gDebugger.client, buffer.data(), buffer.size());
  if (n < 0) {
    clientGone();
    return;
  }
  if (n == 0) return;
  if (gDebugger.clientState == kGreetingSent) {
    clientRecord(buffer.data(), static_cast<size_t>(n));  // bytes after the record are not used
    return;
  }
  // Set before the requests are handled, so a status or update reply in this batch already
  // subtracts the current buffer sizes.
  Debug_SetOwnBufferBytes(static_cast<int64_t>(kReceiveSize + gDebugger.reply.bytes.capacity()));
  Debug_HandleRequests(buffer.data(), static_cast<size_t>(n), &gDebugger.reply, sendToClient, nullptr);
}

void bringWindowForward() {}

bool serverRunning() { return gDebugger.server != nullptr; }
void waitHook(VMExecContext*) { Debug_WaitWhilePaused(); }
// Lets the debugger get through while script code runs for a long time. Debug_Update stamps
// lastUpdate itself, so updates made elsewhere also postpone this one.
void updateHook() {
  if (Timing_Microseconds() - gDebugger.lastUpdate > kUpdateInterval) Debug_Update();
}
const VMDebugHooks kHooks = {serverRunning, waitHook, updateHook};

// An unset or empty variable, or a number outside 0 to 65535 such as 70000, gives the default
// port.
uint16_t configuredPort() {
  const char* text = std::getenv("KESTRUN_DEBUG_PORT");
  if (!text || !*text) return kDebugPort;
  long port = std::strtol(text, nullptr, 10);
  return port >= 0 && port <= 65535 ? static_cast<uint16_t>(port) : kDebugPort;
}

}  // namespace

// The pause and the hooks are set up only once the listener is open, so a port that cannot be
// opened does not leave the game waiting for a debugger.
bool CDebugServer::Start() {
  gDebugger.listener = HostDebug_Listen(configuredPort());
  if (gDebugger.listener < 0) return false;
  gDebugger.captureConsole = true;
  gDebugger.paused = true;  // the game waits before its first room until a debugger resumes it
  VM_SetDebugHooks(&kHooks);
  return true;
}

CDebugServer* Debug_Server() { return gDebugger.server; }

CDebugServer* Debug_CreateServer() {
  if (!gDebugger.server) gDebugger.server = new CDebugServer;
  return gDebugger.server;
}

void Debug_DeleteServer() {
  // The poller uses the sockets and buffers released below, so it has to be joined first.
  Debug_StopBackgroundThread();
  if (gDebugger.server) VM_SetDebugHooks(nullptr);
  dropClient();
  HostDebug_Close(gDebugger.listener);
  delete gDebugger.server;
  gDebugger.server = nullptr;
  gDebugger.listener = -1;
  gDebugger.connected = false;
  gDebugger.paused = false;
  gDebugger.captureConsole = false;
  gDebugger.frameWait = true;
  gDebugger.lastErrorText = nullptr;
  gDebugger.pingSocket = -1;
  gDebugger.pingOn = false;
  gDebugger.pickedInstance = -1;
  gDebugger.lastMouseState = 0;
  // Assigning a new vector releases the storage, which clear() would keep.
  gDebugger.received = std::vector<uint8_t>();
  gDebugger.reply.bytes = std::vector<uint8_t>();
  Debug_FreeConsoleText();
}

// The ping announces the waiting game to the debugger at options.ini's debugIP, by UDP on a socket of
// the game's socket table.
void DebuggerCreateIPSocket() {
  const char* host = Loader_DebugAddress();
  if (!host || !*host) return;
  LogConsole->Output("DebuggerCreateIPSocket\n");
  int32_t id = -1;
  // The socket is made by calling the script function through its table entry. A result that is
  // not a real number counts as failure and becomes -1, which leaves the pings off.
  if (Code_Function_Resolve("network_create_socket", &id)) {
    SValue type{};
    Value_SetReal(&type, 1);
    SValue result{};
    Code_Function_Get(id)->fn(result, nullptr, nullptr, 1, &type);
    gDebugger.pingSocket = Value_Kind(&result) == KIND_REAL ? static_cast<int32_t>(result.value.real) : -1;
    Value_Free(&result);
  }
  gDebugger.pingOn = gDebugger.pingSocket >= 0;
}

void DebuggerDestroyIPSocket() {
  LogConsole->Output("DebuggerDestroyIPSocket\n");
  if (gDebugger.pingSocket >= 0) Network_DestroySocket(gDebugger.pingSocket);
  gDebugger.pingSocket = -1;
  gDebugger.pingOn = false;
}

void PingIP() {
  int64_t now = Timing_Microseconds();
  if (now - gDebugger.lastPing <= kPingInterval) return;
  // Stamped before sending, so a failed ping also waits out the full interval before the next try.
  gDebugger.lastPing = now;
  const char* host = Loader_DebugAddress();
  LogConsole->Output("PingIP %s Port:%d\n", host, static_cast<int>(Loader_DebugPort()));
  if (gDebugger.pingSocket >= 64) return;
  if (tbSocket* socket = Network_SocketAt(gDebugger.pingSocket)) {
    int32_t sent = socket->SendUDPPacket(host, Loader_DebugPort(), "KSS:Ping", 8);
    DebugConsole->Output("---sent= %d\n", static_cast<int>(sent));
  }
}

// Accepting comes before reading, so a client taken in this pass can be read at once. The wait
// does not say which handle was ready; readClient simply returns when there is no client or no
// data.
void Debug_Poll() {
  if (!gDebugger.server || gDebugger.listener < 0) return;
  int handles[2] = {gDebugger.listener, gDebugger.client};
  if (!HostDebug_Wait(handles, 2, 100)) return;
  acceptClients();
  readClient();
}

void Debug_Update() {
  if (!gDebugger.server) return;
  gDebugger.lastUpdate = Timing_Microseconds();
  // Breakpoints stay disarmed while requests are handled, so adding and removing them happens
  // between this call and the arming below.
  VM_DisarmBreakpoints();
  Debug_Poll();
  VM_ArmBreakpoints();
  // At start-up the game waits with paused set. Once a request, or the loss of a connected client,
  // clears it, the first room is entered here.
  if (Run_GetWaitForDebugger() && !gDebugger.paused) {
    Run_EnterFirstRoom();
    Debug_SetPaused(false);
  }
  if (gDebugger.pingOn) PingIP();
  if (gDebugger.paused) {
    Debug_PickInstanceUnderMouse();
    // Returning here keeps paused updates out of the frame-rate average.
    if (gDebugger.paused) return;
  }
  gDebugger.fpsTotal += DebugOverlay_GetFPSReal();
  gDebugger.fpsCount += 1;
}

bool Debug_IsConnected() { return gDebugger.connected; }

void Debug_SetConnected(bool connected) {
  gDebugger.connected = connected;
  if (connected) {
    LogConsole->Output("Debugger connected\n");
  } else {
    LogConsole->Output("Debugger disconnected\n");
    // Undoes what status requests may have changed: without a debugger the game waits between
    // frames again and is not profiled.
    gDebugger.frameWait = true;
    Run_SetWaitEnabled(true);
    CProfiler::SetEnabled(false);
  }
}

bool Debug_IsPaused() { return gDebugger.paused; }

void Debug_SetPaused(bool paused) {
  CProfiler::SetPaused(paused);
  gDebugger.paused = paused;
  Run_SetPaused(paused);
  // Hands back the current step kind, so changing the pause does not by itself cancel a step.
  VM_SetStep(VM_StepKind(), -1, nullptr, 0);
  if (!paused) bringWindowForward();
}

void Debug_Step(int32_t mode) {
  CProfiler::SetPaused(false);
  VM_StepFromContext(mode, VM_CurrentContext());
  gDebugger.paused = false;
  Run_SetPaused(false);
}

void Debug_ClearBreakpoints() { VM_ClearBreakpoints(); }

// Holds the game inside the call until the debugger acts; returns 1 for a step and 0 for a resume
// or a deleted server. Messages and the connection are served in the loop, since the normal frame
// does not run meanwhile.
int32_t Debug_WaitWhilePaused() {
  // Whatever stopped the code, a step still pending ends here: the game waits until the debugger
  // resumes it or asks for a new step.
  VM_SetStep(VM_STEP_NONE, -1, nullptr, 0);
  CProfiler::SetPaused(true);
  gDebugger.paused = true;
  for (;;) {
    Debug_PickInstanceUnderMouse();
    ProcessMessages();
    Debug_Poll();
    if (!gDebugger.server) return 0;
    // Tested before the pause flag because Debug_Step clears that flag too; in the other order a
    // step would be reported as a plain resume.
    if (VM_StepKind() >= 0) return 1;
    if (!gDebugger.paused) return 0;
  }
}

// The text is available to update replies during the wait and is cleared afterwards even if no
// reply took it.
void Debug_WaitAtError(const char* text) {
  gDebugger.lastErrorText = text;
  Debug_WaitWhilePaused();
  gDebugger.lastErrorText = nullptr;
  Run_SetPaused(false);
}

void Debug_StartBackgroundThread() {
  CProfiler::SetPaused(true);
  if (gDebugger.poller || !gDebugger.server) return;
  // Reset before the thread starts, since an earlier stop leaves it true and the new loop would
  // end at once.
  gDebugger.pollerQuit = false;
  gDebugger.poller = new std::thread([] {
    while (!gDebugger.pollerQuit) {
      Debug_Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
}

void Debug_StopBackgroundThread() {
  CProfiler::SetPaused(false);
  if (!gDebugger.poller) return;
  gDebugger.pollerQuit = true;
  // The join waits for a poll in progress; destroying a std::thread that is still joinable would
  // terminate the program.
  gDebugger.poller->join();
  delete gDebugger.poller;
  gDebugger.poller = nullptr;
}

void Debug_AppendConsoleText(const char* text) {
  if (gDebugger.captureConsole) Debug_KeepConsoleText(text);
}

void Debug_SetConsoleCapture(bool on) { gDebugger.captureConsole = on; }

// The fraction is cut off: readings of 60, 59 and 60 total 179, and 179 / 3 gives 59. With no
// readings the result is 0.
int32_t Debug_TakeAverageFps() {
  int32_t average = 0;
  if (gDebugger.fpsCount > 0)
    average = static_cast<int32_t>(static_cast<double>(gDebugger.fpsTotal) / static_cast<float>(gDebugger.fpsCount));
  gDebugger.fpsTotal = 0;
  gDebugger.fpsCount = 0;
  return average;
}

void Debug_SetFrameWait(bool wait) {
  gDebugger.frameWait = wait;
  Run_SetWaitEnabled(wait);
}

int32_t Debug_PickedInstance() { return gDebugger.pickedInstance; }

// A press of the left button picks the first live instance of the room whose mask holds the mouse.
void Debug_PickInstanceUnderMouse() {
  uint8_t state = IO_MouseDown(1, 0) ? 1 : 0;
  // Only a change of the button goes further, so holding it down picks once; the release is
  // recorded and then stops below.
  if (state == gDebugger.lastMouseState) return;
  gDebugger.lastMouseState = state;
  if (!state) return;
  // Cleared before the search, so a press on an empty spot leaves -1.
  gDebugger.pickedInstance = -1;
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  int32_t x = 0, y = 0;
  GR_View_GetDeviceMouse(0, &x, &y);
  // The order of the active list decides between overlapping instances, not their depth.
  for (CInstance* i = room->activeFirst; i; i = i->next) {
    if (i->destroyed || i->deactivated) continue;
    if (i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) {
      gDebugger.pickedInstance = i->id;
      return;
    }
  }
}

const char* Debug_TakeErrorText() {
  const char* text = gDebugger.lastErrorText;
  gDebugger.lastErrorText = nullptr;
  return text;
}

bool Debug_ConsoleCapture() { return gDebugger.captureConsole; }
