// The "Networking.." built-ins: registration order, their messages and defaults, and a server and a
// client made and driven only through them.
#include <gtest/gtest.h>

#include "engine/builtins/Function/Library_Services.h"
#include "engine/code/Code_Error.h"
#include "engine/net/Networking/Network_Services.h"
#include "builtins/network/NetworkTestSupport.h"
#include "support/BuiltInCaller.h"

namespace {

using builtintest::Call;
using builtintest::Real;
using builtintest::TakeError;
using builtintest::Text;
using namespace nettest;

// Creates servers and sockets, connects, sends and destroys purely through the built-ins, then
// checks their return values, the error text, the slot table and the recorded events. The base
// fixture empties the table before each test, so the first socket or server made gets id 0. Data
// that is sent shows up as events only once pumpEvents has run the per-frame poll, and a test must
// clear Events itself when it wants to count from 0 again.
class NetworkBuiltins : public NetworkFixture {
 protected:
  void SetUp() override {
    NetworkFixture::SetUp();
    InitBufferFunctions();
    InitNetworkingFunctions();
    // Replaces the dialog handler, because several tests provoke errors on purpose and read the
    // text with TakeError.
    Error_SetDialogHandler(builtintest::ignoreErrorDialog);
    builtintest::ResetErrors();
  }
  void TearDown() override {
    builtintest::ResetErrors();
    NetworkFixture::TearDown();
  }
  double call(const char* name, std::initializer_list<SValue> args) { return Call(name, args).real(); }
  int32_t buffer(const std::string& bytes) {
    // The buffer is exactly as long as the text, which the oversized send relies on. The base
    // fixture frees it at the end of the test.
    int32_t b = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(b)->data, bytes.data(), bytes.size());
    return b;
  }
};

TEST_F(NetworkBuiltins, TheFamilyIsRegisteredInOrder) {
  const char* names[] = {"network_create_socket", "network_create_server", "network_connect", "network_connect_raw",
                         "network_send_packet", "network_send_raw", "network_send_broadcast", "network_send_udp",
                         "network_resolve", "network_receive_packet", "network_destroy", "network_set_timeout"};
  const int argcs[] = {1, 3, 3, 3, 3, 3, 4, 5, 1, 3, 1, 3};
  // Only the first name is looked up freely. The others must follow at consecutive indices, so a
  // function registered in between fails the test.
  int32_t first = builtintest::IndexOf(names[0]);
  ASSERT_GE(first, 0);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(builtintest::IndexOf(names[i]), first + i) << names[i];
    EXPECT_EQ(Code_Function_Get(first + i)->argc, argcs[i]) << names[i];
  }
}

TEST_F(NetworkBuiltins, MessagesAndDefaults) {
  struct Row {
    const char* name;
    std::vector<SValue> args;
    double result;
    const char* message;
  };
  std::vector<Row> rows;
  // Tries the counts on both sides of the allowed range: 0 and 1015 are refused, while 1014 is
  // accepted in the server test below.
  rows.push_back({"network_create_server", {Real(0), Real(0), Real(0)}, -1, "Illegal number of clients for server"});
  rows.push_back({"network_create_server", {Real(0), Real(0), Real(1015)}, -1, "Illegal number of clients for server"});
  rows.push_back({"network_create_socket", {Text("tcp")}, -1, "Illegal argument type"});
  rows.push_back({"network_create_socket", {}, -1, "Illegal argument count"});
  rows.push_back({"network_destroy", {Real(63)}, -1, ""});
  rows.push_back({"network_destroy", {Real(-1)}, -1, ""});
  rows.push_back({"network_send_packet", {Real(5), Real(0), Real(1)}, -1, ""});
  rows.push_back({"network_send_udp", {Real(64), Text("127.0.0.1"), Real(1), Real(0), Real(1)}, -1, ""});
  // Buffer 77 does not exist. The failure result differs by function: 0 here and for
  // network_receive_packet, but -1 for the creating and connecting ones.
  rows.push_back({"network_send_broadcast", {Real(0), Real(9), Real(77), Real(1)}, 0, "Illegal Buffer ID"});
  rows.push_back({"network_receive_packet", {Real(0), Real(77), Real(1)}, 0, "Illegal Buffer ID"});
  rows.push_back({"network_set_timeout", {Real(7), Real(1), Real(1)}, 0, ""});
  // Connecting a slot that holds no socket fails instead of reporting a connection.
  rows.push_back({"network_connect", {Real(9), Text("127.0.0.1"), Real(1)}, -1, ""});
  rows.push_back({"network_connect_raw", {Real(-3), Text("127.0.0.1"), Real(1)}, -1, ""});
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Call(r.name, std::move(r.args)).real(), r.result);
    std::string shown = TakeError();
    // An empty message in the row means that the call must fail silently, so any error text at all
    // is a failure.
    if (*r.message)
      EXPECT_NE(shown.find(r.message), std::string::npos) << shown;
    else
      EXPECT_EQ(shown, "");
  }
  // No failed call may leave a socket behind in the table, including the refused creations.
  for (int32_t id = 0; id < kNetworkSlotCount; ++id) EXPECT_EQ(Network_SocketAt(id), nullptr);
}

TEST_F(NetworkBuiltins, BluetoothIsReportedButStillMakesASocketWithoutHandle) {
  double id = call("network_create_socket", {Real(2)});
  EXPECT_NE(TakeError().find("Error: Bluetooth not yet implemented"), std::string::npos);
  // The error does not stop the creation: the slot is taken and an id returned, but the socket has
  // no system handle.
  ASSERT_EQ(id, 0);
  EXPECT_EQ(Network_SocketAt(0)->handle, kHostNoSocket);
}

TEST_F(NetworkBuiltins, ResolveGivesDottedTextOrNothing) {
  EXPECT_EQ(Call("network_resolve", {Text("localhost")}).text(), "127.0.0.1");
  EXPECT_EQ(Call("network_resolve", {Text("")}).textOrMark(), "");
}

TEST_F(NetworkBuiltins, AServerAndAClientThroughTheBuiltIns) {
  double server = call("network_create_server", {Real(0), Real(0), Real(1014)});
  ASSERT_EQ(server, 0);
  HostAddress local{};
  // Port 0 lets the system choose a free one, so the real port has to be read back from the
  // listener.
  ASSERT_TRUE(HostNet_LocalAddress(Network_ServerAt(0)->listener->handle, &local));
  double client = call("network_create_socket", {Real(0)});
  // The server holds slot 0, and since servers and sockets share one table the client gets 1.
  ASSERT_EQ(client, 1);
  EXPECT_EQ(call("network_connect", {Real(client), Text("localhost"), Real(HostNet_Port(local))}), 0);
  ASSERT_EQ(Events().size(), 1u);
  // Keeps the id of the server's end of the connection, which differs from the client's own and
  // later identifies the received data.
  int accepted = Events()[0].socket;
  Events().clear();

  int32_t b = buffer("0123456789ABCDEF");
  // A packet carries a 12-byte header, so 10 bytes of payload count as 22. The raw send below adds
  // none and returns 16.
  EXPECT_EQ(call("network_send_packet", {Real(client), Real(b), Real(10)}), 22);
  // A size past the buffer sends the buffer's bytes and nothing beyond them.
  EXPECT_EQ(call("network_send_raw", {Real(client), Real(b), Real(1000)}), 16);
  ASSERT_TRUE(pumpEvents(2));
  EXPECT_EQ(Events()[0].payload, "0123456789");
  EXPECT_EQ(Events()[1].payload, "0123456789ABCDEF");
  EXPECT_EQ(Events()[1].id, accepted);
  EXPECT_EQ(call("network_set_timeout", {Real(client), Real(50), Real(50)}), 0);
  // network_destroy gives -1 on success too, so the result cannot be used to tell whether a socket
  // existed.
  EXPECT_EQ(call("network_destroy", {Real(client)}), -1);
  ASSERT_TRUE(pumpEvents(3));
  // The client's closing reaches the server as a third event, of type 2, after the two data
  // events.
  EXPECT_EQ(Events()[2].type, 2);
  EXPECT_EQ(call("network_destroy", {Real(server)}), -1);
  EXPECT_EQ(Network_ServerAt(0), nullptr);
}

TEST_F(NetworkBuiltins, UdpThroughTheBuiltIns) {
  double server = call("network_create_server", {Real(1), Real(0), Real(4)});
  ASSERT_GE(server, 0);
  HostAddress local{};
  ASSERT_TRUE(HostNet_LocalAddress(Network_ServerAt(static_cast<int32_t>(server))->listener->handle, &local));
  double client = call("network_create_socket", {Real(1)});
  int32_t b = buffer("datagram");
  // A successful UDP send gives 0 here and not a byte count, unlike the packet and raw sends.
  EXPECT_EQ(call("network_send_udp", {Real(client), Text("127.0.0.1"), Real(HostNet_Port(local)), Real(b), Real(8)}), 0);
  ASSERT_TRUE(pumpEvents(1));
  EXPECT_EQ(Events()[0].payload, "datagram");
  // The datagram is reported under the id of the server itself, where TCP data came under the
  // accepted socket's id.
  EXPECT_EQ(Events()[0].id, server);
}

}  // namespace
