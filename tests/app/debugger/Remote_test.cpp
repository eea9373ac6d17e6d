// A debugger client over TCP attached to a game in debug mode run by the runner: the handshake, a
// second client refused, the game structure, a breakpoint hit, a step, the state and instance dumps,
// an expression, a data-structure element written and then seen by the game, bad packets refused
// while the server goes on, resume and detach.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DebuggerTestSupport.h"
#include "engine/code/Code.h"
#include "engine/code/Code_Bytecode.h"
#include "engine/debug/Debug_Disassemble.h"
#include "engine/debug/Debug_Protocol.h"
#include "engine/debug/Debug_Structure.h"
#include "Host/Net/DebugSocket.h"
#include "Host/Net/Socket.h"
#include "support/CaptureConsole.h"
#include "support/TestSupport.h"
#include "tools/DataFile/DataFileModel.h"
#include "tools/DataFile/DataFileWriter.h"

using debuggertest::PayloadRequest;
using debuggertest::Reply;
using debuggertest::Request;

namespace {

// Generous: a sanitizer build of the runner with full allocation stacks starts slowly on a busy machine.
// Every wait of a test is bounded by one deadline for the whole exchange, and a connection the runner
// closed ends the waits at once, so a failing test fails soon and never waits for a runner that waits.
constexpr int kStartMs = 120000;
constexpr int kExchangeMs = 240000;
// A runner that draws frames compiles GL code at run time; the sanitizer's stack walk on allocation can
// deadlock against the compiler registering its frames, so the runner records no allocation stacks.
const std::vector<std::string> kDrawingRunner = {"ASAN_OPTIONS=malloc_context_size=0"};

class Client {
 public:
  ~Client() { Close(); }
  // Connects while the runner runs and the deadline allows.
  bool Connect(uint16_t port, BackgroundProgram& program) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (fd < 0 && program.Running() && std::chrono::steady_clock::now() < end) {
      fd = HostDebug_Connect(port);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExchangeMs);
    return fd >= 0;
  }
  void Close() {
    HostDebug_Close(fd);
    fd = -1;
  }
  // The connection is gone or the deadline passed: nothing more will come.
  bool Broken() const { return fd < 0 || m_broken || std::chrono::steady_clock::now() >= m_deadline; }
  // Exactly n bytes, or fewer when the deadline passed or the peer closed.
  std::vector<uint8_t> Read(size_t n) {
    std::vector<uint8_t> out;
    while (out.size() < n && !Broken()) {
      if (!HostDebug_Wait(&fd, 1, 20000)) continue;
      uint8_t buffer[65536];
      size_t want = n - out.size() < sizeof buffer ? n - out.size() : sizeof buffer;
      long got = HostDebug_Receive(fd, buffer, want);
      if (got < 0) m_broken = true;
      if (got > 0) out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }
  void Send(const std::vector<uint8_t>& bytes) {
    if (!Broken() && HostDebug_Send(fd, bytes.data(), bytes.size(), 5000) < static_cast<long>(bytes.size()))
      m_broken = true;
  }
  // One whole reply (header checked), or an empty one.
  std::vector<uint8_t> ReadReply(uint32_t command) {
    std::vector<uint8_t> head = Read(12);
    if (head.size() < 12) return {};
    Reply r(head);
    EXPECT_EQ(r.U32(), kDebugTag);
    uint32_t length = r.U32();
    EXPECT_EQ(r.U32(), command);
    if (length < 12 || length > (64u << 20)) {
      m_broken = true;
      return {};
    }
    std::vector<uint8_t> rest = Read(length - 12);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }
  Reply Ask(const std::vector<uint8_t>& request, uint32_t command) {
    Send(request);
    Reply r(ReadReply(command));
    r.Skip(12);
    return r;
  }
  int fd = -1;

 private:
  bool m_broken = false;
  std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now();
};

// What the structure reply says that the test needs.
struct Structure {
  std::map<std::string, std::vector<uint8_t>> code;  // by name
  std::map<std::string, uint64_t> events;            // "object.type.number" -> code address
  std::map<std::string, std::string> eventCode;      // "object.type.number" -> code name
  std::map<std::string, int32_t> variables;          // user variable ids by name
  std::vector<std::string> sections;
};

Structure readStructure(Reply r) {
  Structure s;
  auto tag = [&]() {
    uint32_t t = r.U32();
    s.sections.push_back(std::string{static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8),
                                     static_cast<char>(t)});
  };
  tag();
  EXPECT_EQ(r.U32(), 4u);
  EXPECT_EQ(r.U32(), 0u);
  tag();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    r.U32();
    std::string name = r.String();
    uint32_t length = r.U32();
    std::vector<uint8_t> bytes;
    for (uint32_t b = 0; b < length; ++b) bytes.push_back(r.U8());
    r.Skip((4 - length % 4) % 4);
    s.code[name] = bytes;
  }
  tag();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    r.U32();
    r.Skip(20);
    std::string object = r.String();
    for (int type = 0; type < 11; ++type) {
      for (uint32_t k = r.U32(), j = 0; j < k && !r.Overrun(); ++j) {
        int32_t number = r.S32();
        r.U32();
        std::string key = object + "." + std::to_string(type) + "." + std::to_string(number);
        s.events[key] = r.U64();
        s.eventCode[key] = r.String();
      }
    }
  }
  tag();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    r.U32();
    r.U64();
    r.String();
  }
  tag();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) r.String();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) r.String();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    int32_t id = r.S32();
    s.variables[r.String()] = id;
  }
  r.U64();
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) r.String();
  tag();
  EXPECT_EQ(r.U32(), 0u);
  tag();
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Overrun());
  return s;
}

// A variable list as id -> value text.
std::map<int32_t, std::string> readVariables(Reply& r) {
  std::map<int32_t, std::string> out;
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    int32_t id = r.S32();
    out[id] = r.Value();
  }
  return out;
}

// The paused state of an update reply, read whole.
struct State {
  bool paused = false;
  uint64_t code = 0;
  int32_t pc = -1;
  int32_t self = -1;
  std::map<int32_t, std::string> globals;
  std::vector<int32_t> instances;
  std::string error;
  bool whole = false;
};

State readUpdate(Reply r) {
  State s;
  s.paused = r.U32() == 1;
  r.U32();
  if (!s.paused) return s;
  s.code = r.U64();
  if (s.code != ~0ull) {
    s.pc = r.S32();
    s.self = r.S32();
    r.S32();
    readVariables(r);
    r.Skip(64 * 4);
    readVariables(r);
    for (uint32_t n = r.U32(), i = 0; i < n; ++i) r.Value();
    EXPECT_EQ(r.U32(), 0u);  // no script frames in an event
  }
  s.globals = readVariables(r);
  r.String();
  r.Skip(6 * 4);
  for (uint32_t n = r.U32(), i = 0; i < n && !r.Overrun(); ++i) {
    s.instances.push_back(r.S32());
    r.S32();
  }
  s.error = r.String();
  s.whole = r.Remaining() == 0 && !r.Overrun();
  return s;
}

// Asks for updates until the test says the state is the one waited for.
template <typename Pred>
State waitFor(Client& client, Pred done) {
  State s;
  while (!client.Broken()) {
    s = readUpdate(client.Ask(Request(DEBUG_GET_UPDATE, 1), DEBUG_GET_UPDATE));
    if (done(s)) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the game never reached the state waited for (connection lost or too slow)";
  return s;
}

std::vector<uint8_t> debugGame() {
  GameDescription g;
  g.header.displayName = "debugger_test";
  g.header.debugDisabled = 0;
  ObjectDesc o;
  o.name = "obj_main";
  o.events.push_back(EventDesc{0, 0,
                               {"global.watched = 5;\nglobal.list = ds_list_create();\nds_list_add(global.list, 10);\n"
                                "global.ticks = 0;",
                                -1}});
  o.events.push_back(EventDesc{3, 0,
                               {"global.ticks += 1;\nglobal.seen = global.ticks * 2;\nif (global.ticks >= 3) {\n"
                                "  show_debug_message(\"OUT:list=\" + string(ds_list_find_value(global.list, 0)));\n"
                                "  show_debug_message(\"OUT:watched=\" + string(global.watched));\n"
                                "  game_end();\n}",
                                -1}});
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  r.speed = 60;
  InstanceDesc i;
  i.object = 0;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  return bytes;
}

}  // namespace

TEST(DebugRemote, AClientAttachesStepsInspectsWritesAndDetaches) {
  const char* runner = std::getenv("RUNNER");
  ASSERT_TRUE(runner && *runner);
  TempDir dir;
  std::vector<uint8_t> game = debugGame();
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(game.data()), game.size());
  int probe = HostDebug_Listen(0);
  uint16_t port = HostDebug_Port(probe);
  HostDebug_Close(probe);
  setenv("KESTRUN_DEBUG_PORT", std::to_string(port).c_str(), 1);
  BackgroundProgram program(runner, {"-game", dir.file("game.win"), "-noaudio"}, dir.path(), kDrawingRunner);
  unsetenv("KESTRUN_DEBUG_PORT");
  ASSERT_TRUE(program.Started());
  // However the test ends, the client is closed before the program's destructor kills a runner that
  // still waits.
  Client client;
  if (!client.Connect(port, program)) FAIL() << "no debugger server: " << program.Wait(0).out;
  std::vector<uint8_t> greeting = client.Read(18);
  ASSERT_EQ(std::string(greeting.begin(), greeting.end()), std::string("KESTRUN:NET:HELLO", 18));
  DebugWriter record;
  for (uint32_t w : {0x4B53434Eu, 0x00010001u, 16u, 0u}) record.U32(w);
  client.Send(record.bytes);
  Reply answer(client.Read(12));
  EXPECT_EQ(answer.U32(), 0x4B53534Eu);
  EXPECT_EQ(answer.U32(), 0x00010002u);
  EXPECT_EQ(answer.U32(), 12u);

  Client second;
  ASSERT_TRUE(second.Connect(port, program));
  std::vector<uint8_t> bye = second.Read(6);
  EXPECT_EQ(std::string(bye.begin(), bye.end()), "KS:BYE");

  // Waiting before the first room: paused, no code running, no instances yet.
  State waiting = waitFor(client, [](const State& s) { return s.paused; });
  EXPECT_EQ(waiting.code, ~0ull);
  EXPECT_TRUE(waiting.whole);

  client.Send(Request(DEBUG_GET_GAME_STRUCTURE));
  Reply structureReply(client.ReadReply(DEBUG_GET_GAME_STRUCTURE));
  structureReply.Skip(12);
  Structure structure = readStructure(structureReply);
  EXPECT_EQ(structure.sections, (std::vector<std::string>{"VER_", "CODE", "OBJ_", "SCRT", "FUNC", "CCOD", "TMLN"}));
  ASSERT_EQ(structure.events.count("obj_main.3.0"), 1u);
  uint64_t step = structure.events["obj_main.3.0"];
  ASSERT_EQ(structure.code.count(structure.eventCode["obj_main.3.0"]), 1u);
  std::vector<uint8_t> stepBytes = structure.code[structure.eventCode["obj_main.3.0"]];
  ASSERT_GE(stepBytes.size(), 8u);
  // The client's listing of the code it was sent.
  VMBuffer listed(reinterpret_cast<uint32_t*>(stepBytes.data()), static_cast<int32_t>(stepBytes.size()), false);
  CaptureConsole capture;
  VM_DisassembleAll(&listed, &capture);
  EXPECT_EQ(capture.text.rfind("00000000 : ", 0), 0u);
  EXPECT_NE(capture.text.find("push"), std::string::npos);

  DebugWriter breakpoints;
  breakpoints.U32(2);
  breakpoints.U64(step);
  breakpoints.U32(1);
  breakpoints.U64(0x1000);  // no code lives there: ignored
  breakpoints.U32(1);
  client.Send(PayloadRequest(DEBUG_SET_BREAKPOINTS, breakpoints));
  client.Send(Request(DEBUG_RESUME));

  State hit = waitFor(client, [&](const State& s) { return s.paused && s.code == step; });
  EXPECT_EQ(hit.pc, 0);
  EXPECT_TRUE(hit.whole);
  ASSERT_EQ(hit.instances.size(), 1u);
  EXPECT_EQ(hit.self, hit.instances[0]);
  ASSERT_EQ(structure.variables.count("watched"), 1u);
  EXPECT_EQ(hit.globals[structure.variables["watched"]], "real 5");
  EXPECT_EQ(hit.globals[structure.variables["ticks"]], "real 0");

  client.Send(Request(DEBUG_STEP, 0));
  State stepped = waitFor(client, [&](const State& s) { return s.paused && s.code == step && s.pc > 0; });
  EXPECT_TRUE(stepped.whole);

  // The instance dump of the paused event's instance, and an id that is no instance.
  DebugWriter ids;
  ids.U32(2);
  ids.S32(stepped.self);
  ids.S32(987654);
  Reply instances = client.Ask(PayloadRequest(DEBUG_GET_INSTANCES, ids), DEBUG_GET_INSTANCES);
  EXPECT_EQ(instances.U32(), 2u);
  EXPECT_EQ(instances.S32(), stepped.self);
  EXPECT_EQ(instances.S32(), stepped.self);
  EXPECT_EQ(instances.S32(), 0);  // object_index
  instances.Skip(62 * 4);
  readVariables(instances);
  EXPECT_EQ(instances.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(instances.Remaining(), 0u);

  // global.watched + 1, its variable linked by name.
  DebugWriter expression;
  expression.U32(1);
  expression.U32(77);
  expression.String("global.watched + 1");
  std::vector<uint32_t> words = {VM_Word(VM_PUSH, VM_TYPE_VARIABLE, 0, 0xFFFB), 0xA0000000u,
                                 VM_Word(VM_PUSH, VM_TYPE_NONE, 0, 1), VM_Word(VM_ADD, VM_TYPE_INT, VM_TYPE_VARIABLE, 0)};
  expression.U32(static_cast<uint32_t>(words.size() * 4));
  for (uint32_t w : words) expression.U32(w);
  expression.U32(1);
  expression.String("watched");
  expression.U32(1);
  expression.U32(0);
  for (int i = 0; i < 3; ++i) expression.U32(0);
  Reply evaluated = client.Ask(PayloadRequest(DEBUG_EVALUATE_EXPRESSIONS, expression), DEBUG_EVALUATE_EXPRESSIONS);
  EXPECT_EQ(evaluated.U32(), 1u);
  EXPECT_EQ(evaluated.U32(), 77u);
  EXPECT_EQ(evaluated.Value(), "real 6");

  // Bad packets: none is answered and the server still answers afterwards.
  std::vector<uint8_t> status = Request(DEBUG_GET_STATUS, 99);
  DebugWriter empty;
  std::vector<uint8_t> oversized = PayloadRequest(DEBUG_GET_INSTANCES, empty);
  oversized[15] = 0x7F;
  for (const auto& bad : {std::vector<uint8_t>(status.begin(), status.begin() + 20), oversized, Request(17), Request(5),
                          std::vector<uint8_t>(100, 0xAB)}) {
    client.Send(bad);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Reply alive = client.Ask(status, DEBUG_GET_STATUS);
  EXPECT_EQ(alive.U32(), 1u);
  EXPECT_EQ(alive.U32(), 99u);

  // The first element of the game's list, written here and printed by the game.
  DebugWriter set;
  for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) set.U32(w);
  set.F64(77);
  Reply written = client.Ask(PayloadRequest(DEBUG_SET_DS_VALUE, set), DEBUG_SET_DS_VALUE);
  EXPECT_EQ(written.U32(), 1u);
  DebugWriter badSet;
  for (uint32_t w : {0u, 5000u, 0u, 0u, 0u}) badSet.U32(w);
  badSet.F64(1);
  EXPECT_EQ(client.Ask(PayloadRequest(DEBUG_SET_DS_VALUE, badSet), DEBUG_SET_DS_VALUE).U32(), 0u);

  // Resume without the breakpoint, then detach.
  DebugWriter clear;
  clear.U32(1);
  clear.U64(step);
  clear.U32(0);
  client.Send(PayloadRequest(DEBUG_SET_BREAKPOINTS, clear));
  client.Send(Request(DEBUG_RESUME));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.Close();
  ProcessResult result = program.Wait(kStartMs);
  EXPECT_FALSE(program.Killed()) << result.out;
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("...Waiting for debugger to connect..."), std::string::npos);
  EXPECT_NE(result.out.find("Debugger connected"), std::string::npos);
  EXPECT_NE(result.out.find("Client Refused: 127.0.0.1"), std::string::npos);
  EXPECT_NE(result.out.find("OUT:list=77"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("OUT:watched=5"), std::string::npos);
}

TEST(DebugRemote, AGameNotInDebugModeOffersNoServer) {
  const char* runner = std::getenv("RUNNER");
  ASSERT_TRUE(runner && *runner);
  TempDir dir;
  GameDescription g;
  ObjectDesc o;
  o.name = "obj_main";
  o.events.push_back(EventDesc{0, 0, {"show_debug_message(\"OUT:ran\");\ngame_end();", -1}});
  g.objects.push_back(o);
  RoomDesc r;
  r.name = "room_main";
  InstanceDesc i;
  i.object = 0;
  r.instances.push_back(i);
  g.rooms.push_back(r);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(DataFile_Write(g, &bytes, &error)) << error;
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  BackgroundProgram program(runner, {"-game", dir.file("game.win"), "-noaudio"}, dir.path());
  ProcessResult result = program.Wait(kStartMs);
  EXPECT_FALSE(program.Killed()) << result.out;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("OUT:ran"), std::string::npos);
  EXPECT_EQ(result.out.find("Start debug server"), std::string::npos);
}

// A game waiting for its debugger pings options.ini's debugIP by UDP twice a second.
TEST(DebugRemote, AWaitingGamePingsTheDebuggerAddress) {
  const char* runner = std::getenv("RUNNER");
  ASSERT_TRUE(runner && *runner);
  TempDir dir;
  std::vector<uint8_t> game = debugGame();
  std::ofstream(dir.file("game.win"), std::ios::binary).write(reinterpret_cast<const char*>(game.data()), game.size());
  int probe = HostDebug_Listen(0);
  uint16_t pingPort = HostDebug_Port(probe);
  HostDebug_Close(probe);
  HostSocket udp = HostNet_Open(HostSocketKind::Datagram, false);
  ASSERT_NE(udp, kHostNoSocket);
  ASSERT_EQ(HostNet_Bind(udp, HostNet_LoopbackIPv4(pingPort)), 0);
  WriteFileText(dir.file("options.ini"), "[DEFAULT]\r\ndebugIP=127.0.0.1:" + std::to_string(pingPort) + "\r\n");
  probe = HostDebug_Listen(0);
  uint16_t port = HostDebug_Port(probe);
  HostDebug_Close(probe);
  setenv("KESTRUN_DEBUG_PORT", std::to_string(port).c_str(), 1);
  BackgroundProgram program(runner, {"-game", dir.file("game.win"), "-noaudio"}, dir.path(), kDrawingRunner);
  unsetenv("KESTRUN_DEBUG_PORT");
  ASSERT_TRUE(program.Started());
  std::vector<uint8_t> datagram;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  while (datagram.empty() && program.Running() && std::chrono::steady_clock::now() < end) {
    bool ready = false;
    if (HostNet_WaitReadable(&udp, 1, 100000, &ready) <= 0 || !ready) continue;
    uint8_t bytes[256];
    HostAddress from{};
    int32_t n = HostNet_ReceiveFrom(udp, bytes, sizeof bytes, &from);
    if (n > 0) datagram.assign(bytes, bytes + n);
  }
  HostNet_Close(udp);
  ProcessResult result = program.Wait(0);  // still waiting for a debugger: ended here
  ASSERT_GE(datagram.size(), 8u) << result.out;
  EXPECT_EQ(std::string(datagram.end() - 8, datagram.end()), "KSS:Ping");
  EXPECT_NE(result.out.find("DebuggerCreateIPSocket\n"), std::string::npos);
  EXPECT_NE(result.out.find("PingIP 127.0.0.1 Port:" + std::to_string(pingPort) + "\n"), std::string::npos) << result.out;
}
