// The socket layer over 127.0.0.1: the handshake, a table of frames each way (good, several in one read,
// plain bytes, zero-length, split, oversized), connect and disconnect events, refusal, bad handshakes,
// UDP servers and sockets, and events that destroy what is being walked.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "builtins/network/NetworkTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/LoopbackListener.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

using namespace nettest;

// Runs real TCP and UDP traffic over the loopback address in one thread, with client and server
// served by the same poll. A test sends bytes, pumps the poll until the wanted events have been
// recorded, and then compares type, id and payload. Event type 1 is a connect, 2 a disconnect and
// 3 data. connectPair() gives the usual start: a server, a client and the accepted socket's id,
// with the connect event already cleared. Tests that need a broken handshake use ConnectRaw() and
// send the bytes themselves.
class Sockets : public NetworkFixture {
 protected:
  // A client socket connected to a new TCP server with the handshake; the accepted client's id.
  int32_t connectPair(int32_t maxClients = 4) {
    server = startServer(NETWORK_TCP, maxClients, &port);
    client = makeSocket(NETWORK_TCP);
    EXPECT_EQ(Network_SocketAt(client)->Connect("127.0.0.1", port), 0);
    EXPECT_EQ(Events().size(), 1u);  // performed while the connect waited
    if (Events().empty()) return -1;
    // A copy, since the list is cleared before the socket id is returned.
    Event e = Events()[0];
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.id, server);
    EXPECT_EQ(e.ip, "127.0.0.1");
    Events().clear();
    return e.socket;
  }
  int32_t server = -1, client = -1, port = 0;
};

// One row of the frame table. Writes and payloads need not match in number: two frames in one
// write give two events, and one frame cut in two writes gives a single event.
struct FrameCase {
  const char* name;
  std::vector<std::string> writes;     // each written, then the poll run, in turn
  std::vector<std::string> payloads;   // the data events expected, in order
};

// A frame is a 12-byte header and its payload. Cutting at 15 therefore leaves 3 payload bytes in
// the first write, and cutting at 6 splits the header in half. Bytes that turn out not to be a
// valid header are delivered as they came: six header bytes plus "zzzzzz" arrive as one 12-byte
// payload, and a frame announcing 0x7FFFFFFF bytes arrives whole, header included.
std::vector<FrameCase> frameCases() {
  std::string big(70000, 'x');
  // A running alphabet rather than one letter, so that lost or misplaced pieces of the large frame
  // show up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::string split = Frame("split across reads");
  std::string headerSplit = Frame("header cut");
  return {
      {"one frame", {Frame("hello")}, {"hello"}},
      {"two frames in one write", {Frame("one") + Frame("two")}, {"one", "two"}},
      {"plain bytes", {"no header here"}, {"no header here"}},
      {"zero-length frame", {Frame("") + Frame("after")}, {"", "after"}},
      {"frame split in its payload", {split.substr(0, 15), split.substr(15)}, {"split across reads"}},
      {"frame split in its header", {headerSplit.substr(0, 6), headerSplit.substr(6)}, {"header cut"}},
      {"header that is not a frame", {headerSplit.substr(0, 6), "zzzzzz"}, {headerSplit.substr(0, 6) + "zzzzzz"}},
      {"oversized announcement", {Frame("0123456789", 0x7FFFFFFF)}, {Frame("0123456789", 0x7FFFFFFF)}},
      {"frame larger than a read", {Frame(big)}, {big}},
  };
}

TEST_F(Sockets, FramesFromClientToServerAndBack) {
  int32_t accepted = connectPair();
  ASSERT_GE(accepted, 0);
  tbSocket* mine = Network_SocketAt(client);
  tbSocket* theirs = Network_SocketAt(accepted);
  ASSERT_TRUE(mine && theirs);
  // All cases share one connection, so bytes wrongly kept from one case would spoil the next.
  for (const FrameCase& c : frameCases()) {
    SCOPED_TRACE(c.name);
    for (int direction = 0; direction < 2; ++direction) {
      Events().clear();
      tbSocket* from = direction == 0 ? mine : theirs;
      for (const std::string& w : c.writes) {
        SendAll(from, w);
        // Lets the receiver read this piece alone; without the pause both halves of a split frame
        // could arrive in one read.
        pumpFor(30);
      }
      ASSERT_TRUE(pumpEvents(c.payloads.size()));
      // Waits a little longer, so that a surplus event would be caught by the exact count below.
      pumpFor(10);
      ASSERT_EQ(Events().size(), c.payloads.size());
      for (size_t i = 0; i < c.payloads.size(); ++i) {
        const Event& e = Events()[i];
        EXPECT_EQ(e.type, 3);
        // A data event carries the id of the receiving socket: the accepted one for bytes from the
        // client, the client for bytes from the server side.
        EXPECT_EQ(e.id, direction == 0 ? accepted : client);
        EXPECT_EQ(e.payload, c.payloads[i]);
        EXPECT_EQ(e.size, static_cast<int>(c.payloads[i].size()));
        EXPECT_EQ(e.port, 0);
        EXPECT_EQ(e.ip, "127.0.0.1");
        EXPECT_FALSE(e.hasSocket);
      }
    }
  }
}

TEST_F(Sockets, SendPacketFramesTheBytes) {
  int32_t accepted = connectPair();
  std::string payload = "0123456789";
  // The return value counts the bytes sent, header included: 12 + 10 = 22.
  EXPECT_EQ(Network_SocketAt(client)->SendPacket(payload.data(), 10), 22);
  ASSERT_TRUE(pumpEvents(1));
  EXPECT_EQ(Events()[0].id, accepted);
  EXPECT_EQ(Events()[0].payload, payload);
}

TEST_F(Sockets, DisconnectFreesTheSlotOnceWithAnEmptyIp) {
  int32_t accepted = connectPair();
  ASSERT_GE(accepted, 0);
  // Capturing starts after the connect, so the disconnect message is the first line.
  CapturedLog log;
  Network_DestroySocket(client);
  ASSERT_TRUE(pumpEvents(1));
  // Further polls must not report the same disconnect again.
  pumpFor(20);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].type, 2);
  EXPECT_EQ(Events()[0].id, server);
  EXPECT_EQ(Events()[0].socket, accepted);
  // The event's address is empty, although the log line still has it.
  EXPECT_EQ(Events()[0].ip, "");
  EXPECT_EQ(Network_SocketAt(accepted), nullptr);
  EXPECT_EQ(Network_ServerAt(server)->clientCount, 0);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "Client(" + std::to_string(accepted) + ") Disconnected: 127.0.0.1\n");
}

TEST_F(Sockets, AServerAtItsLimitRefusesWithBye) {
  connectPair(1);
  CapturedLog log;
  int32_t second = makeSocket(NETWORK_TCP);
  EXPECT_EQ(Network_SocketAt(second)->Connect("127.0.0.1", port), -1);
  // The failed connect closes the handle, but the socket object stays in its slot.
  EXPECT_EQ(Network_SocketAt(second)->handle, kHostNoSocket);
  bool refused = false;
  for (const std::string& line : log.lines) refused |= line == "Client Refused: 127.0.0.1\n";
  EXPECT_TRUE(refused);
  EXPECT_EQ(Network_ServerAt(server)->clientCount, 1);
}

TEST_F(Sockets, AWrongClientRecordIsDroppedWithoutAnEvent) {
  server = startServer(NETWORK_TCP, 4, &port);
  client = makeSocket(NETWORK_TCP);
  tbSocket* s = Network_SocketAt(client);
  // Connects without the handshake, so the test can send a record of its own.
  ASSERT_EQ(s->ConnectRaw("localhost", port), 0);
  // The server counts a client from the moment it is accepted, before the handshake is done. The
  // count therefore goes to 1 and back to 0 without a connect event.
  ASSERT_TRUE(pumpUntil([&] { return Network_ServerAt(server)->clientCount == 1; }));
  // The right length, 16 bytes, with the wrong content.
  SendAll(s, std::string(16, '\x01'));
  ASSERT_TRUE(pumpUntil([&] { return Network_ServerAt(server)->clientCount == 0; }));
  for (const Event& e : Events()) EXPECT_EQ(e.id, client);  // the greeting; no connect event
  // No other slot may be in use, which shows that the dropped client's slot was freed.
  for (int32_t id = 0; id < kNetworkSlotCount; ++id)
    if (id != server && id != client) {
      EXPECT_EQ(Network_SocketAt(id), nullptr);
    }
}

TEST_F(Sockets, AShortRecordIsRefusedWithoutReadingPastIt) {
  server = startServer(NETWORK_TCP, 4, &port);
  client = makeSocket(NETWORK_TCP);
  tbSocket* s = Network_SocketAt(client);
  ASSERT_EQ(s->ConnectRaw("127.0.0.1", port), 0);
  ASSERT_TRUE(pumpUntil([&] { return Network_ServerAt(server)->clientCount == 1; }));
  // The first word is right but only 4 of the 16 bytes come. The server refuses at once rather
  // than waiting for the rest.
  uint32_t a = kHandshakeWordA;
  SendAll(s, std::string(reinterpret_cast<const char*>(&a), 4));
  ASSERT_TRUE(pumpUntil([&] { return Network_ServerAt(server)->clientCount == 0; }));
  for (const Event& e : Events()) EXPECT_EQ(e.id, client);
}

TEST_F(Sockets, AWrongGreetingFailsTheConnect) {
  uint16_t fakePort = 0;
  int fd = OpenLoopbackListener(&fakePort);
  // Connect() blocks this thread, so the false server needs its own. Both polls give up after 3
  // seconds, so the join below cannot wait forever if no client comes.
  std::thread peer([fd] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 3000) <= 0) return;
    int c = accept(fd, nullptr, nullptr);
    const char greeting[18] = "NOT THE GREETING!";
    // Sends 18 bytes, the ending zero included. MSG_NOSIGNAL keeps a client that has already left
    // from ending the process with SIGPIPE.
    send(c, greeting, sizeof greeting, MSG_NOSIGNAL);
    char sink[64];
    pollfd q{c, POLLIN, 0};
    // Holds the connection open until the client writes or leaves, so that the greeting and not an
    // early close makes the connect fail.
    if (poll(&q, 1, 3000) > 0) recv(c, sink, sizeof sink, 0);
    close(c);
  });
  client = makeSocket(NETWORK_TCP);
  EXPECT_EQ(Network_SocketAt(client)->Connect("127.0.0.1", fakePort), -1);
  EXPECT_EQ(Network_SocketAt(client)->handle, kHostNoSocket);
  // The thread still uses fd, so it is joined before the listener is closed.
  peer.join();
  close(fd);
}

TEST_F(Sockets, ConnectFailuresGiveTheirCodes) {
  uint16_t freePort = 0;
  // Opening and closing a listener yields a port on which nobody is listening.
  close(OpenLoopbackListener(&freePort));
  client = makeSocket(NETWORK_TCP);
  tbSocket* s = Network_SocketAt(client);
  EXPECT_EQ(s->ConnectRaw("127.0.0.1", freePort), -1);
  EXPECT_EQ(s->handle, kHostNoSocket);
  EXPECT_NE(s->ConnectRaw("", freePort), 0);  // the resolver's code
}

TEST_F(Sockets, UdpServerSeesTheSenderAndAnswersIt) {
  server = startServer(NETWORK_UDP, 4, &port);
  client = makeSocket(NETWORK_UDP);
  tbSocket* s = Network_SocketAt(client);
  // SendTo() sends the bytes as they are and SendUDPPacket() adds the header. Both return 0 on
  // success, unlike SendPacket(), which returns a byte count.
  ASSERT_EQ(s->SendTo("127.0.0.1", port, "", 0), 0);  // an empty datagram must not stall the rest
  ASSERT_EQ(s->SendUDPPacket("127.0.0.1", port, "ping", 4), 0);
  ASSERT_TRUE(pumpEvents(1));
  pumpFor(10);
  ASSERT_EQ(Events().size(), 1u);
  Event e = Events()[0];
  EXPECT_EQ(e.type, 3);
  EXPECT_EQ(e.id, server);
  EXPECT_EQ(e.payload, "ping");
  EXPECT_EQ(e.ip, "127.0.0.1");
  HostAddress local{};
  ASSERT_TRUE(HostNet_LocalAddress(s->handle, &local));
  // The server's event names the sender's port, which is the one the system gave to the client's
  // socket. The answers below are sent to it.
  EXPECT_EQ(e.port, HostNet_Port(local));

  Events().clear();
  // The reply leaves through the server's own listening socket, as UDP has no accepted client.
  tbSocket* listener = Network_ServerAt(server)->listener;
  ASSERT_EQ(listener->SendUDPPacket(e.ip.c_str(), e.port, "pong", 4), 0);
  ASSERT_EQ(listener->SendTo(e.ip.c_str(), e.port, "raw", 3), 0);
  ASSERT_TRUE(pumpEvents(2));
  EXPECT_EQ(Events()[0].id, client);
  EXPECT_EQ(Events()[0].payload, "pong");
  EXPECT_EQ(Events()[1].payload, "raw");
  // A bare datagram is delivered too, and an event on a plain socket reports port 0.
  EXPECT_EQ(Events()[1].port, 0);
}

TEST_F(Sockets, AFrameLongerThanItsDatagramIsDropped) {
  server = startServer(NETWORK_UDP, 4, &port);
  client = makeSocket(NETWORK_UDP);
  tbSocket* s = Network_SocketAt(client);
  // Announces 1000 bytes but carries 3. Over TCP the rest could follow in a later read; a datagram
  // is complete, so the frame is dropped and the next one must be unaffected.
  std::string cut = Frame("abc", 1000);
  ASSERT_EQ(s->SendTo("127.0.0.1", port, cut.data(), static_cast<int32_t>(cut.size())), 0);
  ASSERT_EQ(s->SendUDPPacket("127.0.0.1", port, "next", 4), 0);
  ASSERT_TRUE(pumpEvents(1));
  pumpFor(10);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].payload, "next");
}

TEST_F(Sockets, AnEventMayDestroyItsOwnSocketMidRead) {
  int32_t accepted = connectPair();
  // The handler runs while the three frames of one write are still being taken apart, so the loop
  // must notice after each event that its socket is gone.
  OnEvent() = [](const Event& e) {
    if (e.type == 3) Network_DestroySocket(e.id);
  };
  SendAll(Network_SocketAt(client), Frame("first") + Frame("second") + Frame("third"));
  ASSERT_TRUE(pumpEvents(1));
  pumpFor(20);
  // The rest of the read belonged to the destroyed socket; the server then sees its peer go.
  EXPECT_EQ(Events()[0].payload, "first");
  EXPECT_EQ(Network_SocketAt(accepted), nullptr);
  for (size_t i = 1; i < Events().size(); ++i) EXPECT_NE(Events()[i].type, 3);
}

TEST_F(Sockets, AnEventMayDestroyTheServerThatRaisedIt) {
  server = startServer(NETWORK_TCP, 4, &port);
  // The handler captures a copy of the id, which leaves it independent of the fixture.
  int32_t serverId = server;
  OnEvent() = [serverId](const Event& e) {
    if (e.type == 1) Network_DestroySocket(serverId);
  };
  client = makeSocket(NETWORK_TCP);
  // The connect event is raised, and the server destroyed, inside this call. The handshake has
  // already succeeded by then, so the result is still 0.
  EXPECT_EQ(Network_SocketAt(client)->Connect("127.0.0.1", port), 0);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Network_ServerAt(serverId), nullptr);
  // The accepted client keeps its slot and connection, and is read by the per-frame poll now.
  int32_t accepted = Events()[0].socket;
  ASSERT_NE(Network_SocketAt(accepted), nullptr);
  OnEvent() = nullptr;
  Events().clear();
  SendAll(Network_SocketAt(client), Frame("still here"));
  ASSERT_TRUE(pumpEvents(1));
  EXPECT_EQ(Events()[0].id, accepted);
  EXPECT_EQ(Events()[0].payload, "still here");
}

TEST_F(Sockets, DestroyingAnAcceptedClientLeavesNoReferenceInItsServer) {
  int32_t accepted = connectPair();
  Network_DestroySocket(accepted);
  // The count drops at once, without waiting for a poll.
  EXPECT_EQ(Network_ServerAt(server)->clientCount, 0);
  SendAll(Network_SocketAt(client), Frame("to nobody"));
  pumpFor(30);
  // Nothing is reported on either side: the bytes have no receiver, and the client raises no event
  // for its closed peer.
  EXPECT_TRUE(Events().empty());
}

TEST_F(Sockets, AClientInALowerSlotThanItsServerStillHandshakes) {
  int32_t low = Network_AllocSocketSlot();  // keeps slot 0 so the server takes slot 1
  server = startServer(NETWORK_TCP, 4, &port);
  int32_t raw = makeSocket(NETWORK_TCP);
  Network_DestroySocket(low);  // the accepted client will take slot 0, before its server
  tbSocket* s = Network_SocketAt(raw);
  ASSERT_EQ(s->ConnectRaw("127.0.0.1", port), 0);
  ASSERT_TRUE(pumpUntil([&] { return Network_ServerAt(server)->clientCount == 1; }));
  ASSERT_NE(Network_SocketAt(0), nullptr);
  pumpFor(20);  // the client's slot is passed over by the poll: its server reads it
  // A valid 16-byte handshake record, written by hand because ConnectRaw() sends none.
  uint32_t record[4] = {kHandshakeWordA, kHandshakeWordB, 16, 0};
  SendAll(s, std::string(reinterpret_cast<const char*>(record), 16));
  // Passes over the greeting, which reaches the raw client as data, and checks that the first
  // connect event names slot 0.
  auto connected = [] {
    for (const Event& e : Events())
      if (e.type == 1) return e.socket == 0;
    return false;
  };
  EXPECT_TRUE(pumpUntil(connected));
}

// The caller owns the returned text and frees it with MEM_FREE. The short form "127.1" is expanded
// to four parts, and a failure gives null and sets the last error.
TEST_F(Sockets, ResolvingNames) {
  char* text = Socket_ResolveToText("localhost");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "127.0.0.1");
  MEM_FREE(text);
  text = Socket_ResolveToText("127.1");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "127.0.0.1");
  MEM_FREE(text);
  EXPECT_EQ(Socket_ResolveToText(""), nullptr);
  EXPECT_NE(Network_LastError(), 0);
}

}  // namespace
