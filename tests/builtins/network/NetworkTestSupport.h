// Shared pieces of the socket-layer tests: every networking event recorded with its map and payload,
// servers and sockets made in the table on 127.0.0.1, and a pump that runs the per-frame poll.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/net/Networking/Network.h"
#include "engine/core/Async/Async.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/core/DataStructures/DS_Map.h"

namespace nettest {

struct Event {
  int type = 0, id = -1, socket = -1, size = -1, port = -1;
  std::string ip;
  std::string payload;
  bool hasSocket = false, hasBuffer = false;
};

inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}
// Runs inside each event after it is recorded (tests that act from the event).
inline std::function<void(const Event&)>& OnEvent() {
  static std::function<void(const Event&)> hook;
  return hook;
}

inline const SValue* find(CDS_Map* map, const char* key) {
  SValue k{};
  Value_SetString(&k, key);
  MapEntry* entry = map->Find(&k);
  Value_Free(&k);
  return entry ? &entry->value : nullptr;
}

inline void observe(int32_t load) {
  EXPECT_EQ(Async_GetLoad(), load);
  CDS_Map* map = DS_MapAt(load);
  ASSERT_NE(map, nullptr);
  Event e;
  auto num = [&](const char* key, int* out) {
    const SValue* v = find(map, key);
    if (v) *out = static_cast<int>(v->value.real);
    return v != nullptr;
  };
  num("type", &e.type);
  num("id", &e.id);
  e.hasSocket = num("socket", &e.socket);
  e.hasBuffer = num("buffer", &e.size);
  int buffer = e.size;
  num("size", &e.size);
  num("port", &e.port);
  if (const SValue* ip = find(map, "ip")) e.ip = ip->value.text ? ip->value.text : "";
  if (e.hasBuffer) {
    IBuffer* b = Buffer_Get(buffer);
    EXPECT_NE(b, nullptr);
    if (b && b->size > 0) e.payload.assign(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->size));
  }
  Events().push_back(e);
  if (OnEvent()) OnEvent()(e);
}

// Per-test state: an empty table and event list; everything freed at the end.
class NetworkFixture : public testing::Test {
 protected:
  void SetUp() override {
    Network_ResetTable();
    Events().clear();
    OnEvent() = nullptr;
    m_previous = Network_SetEventObserver(observe);
  }
  void TearDown() override {
    OnEvent() = nullptr;
    Network_DestroyAll();
    Network_SetEventObserver(m_previous);
    Network_FreeAsyncMap();
    Buffer_FreeAll();
    DS_FreeAll();
  }

  // A server in the table listening on 127.0.0.1 at a port the system picks.
  int32_t startServer(int32_t type, int32_t maxClients, int32_t* port) {
    int32_t id = Network_AllocSocketSlot();
    auto* server = new tbServer;
    Network_SetSlotServer(id, server);
    EXPECT_EQ(server->Start(type, 0, maxClients, false, HostNet_LoopbackIPv4(0)), 0);
    server->SetSocketId(id);
    HostAddress local{};
    EXPECT_TRUE(HostNet_LocalAddress(server->listener->handle, &local));
    *port = HostNet_Port(local);
    return id;
  }
  // A script's socket of the type, as network_create_socket makes it.
  int32_t makeSocket(int32_t type) {
    int32_t id = Network_AllocSocketSlot();
    auto* s = new tbSocket(type);
    Network_SetSlotSocket(id, s);
    s->socketId = id;
    s->AllocateBuffer(kSocketReceiveSize);
    if (type == NETWORK_UDP) s->OpenHandle();
    return id;
  }
  // Runs the per-frame poll until the test holds or two seconds pass.
  bool pumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      Network_Process();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool pumpEvents(size_t count) {
    return pumpUntil([&] { return Events().size() >= count; });
  }
  // Lets the poll run a while without a goal.
  void pumpFor(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      Network_Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  NetworkEventObserver m_previous = nullptr;
};

inline std::string Frame(const std::string& payload, uint32_t announced = UINT32_MAX) {
  uint32_t n = announced == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : announced;
  std::string out(12, '\0');
  uint32_t words[3] = {kNetworkPacketMagic, kNetworkHeaderSize, n};
  std::memcpy(out.data(), words, 12);
  return out + payload;
}

inline void SendAll(tbSocket* s, const std::string& bytes) {
  ASSERT_EQ(s->Send(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
}

}  // namespace nettest
