// Framed packets over 127.0.0.1 between two sockets of one game: a client socket sends 100,000 small
// frames (16-byte payloads) to a TCP server in the same socket table, and the per-frame poll turns them
// into networking events. Reports frames per second, sends and deliveries together.
#include <benchmark/benchmark.h>

#include "engine/builtins/Function/Function_Buffer.h"
#include "engine/net/Networking/Network.h"
#include "engine/core/DataStructures/DS_Handles.h"
#include "engine/app/Kestrun.h"

namespace {

constexpr int32_t kFrames = 100000;
constexpr int32_t kBatch = 500;
int64_t gDelivered = 0;

void countEvent(int32_t) { ++gDelivered; }

void framesOverLoopback(benchmark::State& state) {
  Runner_InstallHooks();  // what start-up installs for the lower layers
  Network_ResetTable();
  NetworkEventObserver previous = Network_SetEventObserver(countEvent);
  int32_t serverId = Network_AllocSocketSlot();
  auto* server = new tbServer;
  Network_SetSlotServer(serverId, server);
  if (server->Start(NETWORK_TCP, 0, 4, false, HostNet_LoopbackIPv4(0)) != 0) {
    state.SkipWithError("no server");
    return;
  }
  server->SetSocketId(serverId);
  HostAddress local{};
  HostNet_LocalAddress(server->listener->handle, &local);
  int32_t clientId = Network_AllocSocketSlot();
  auto* client = new tbSocket(NETWORK_TCP);
  Network_SetSlotSocket(clientId, client);
  client->socketId = clientId;
  client->AllocateBuffer(kSocketReceiveSize);
  if (client->Connect("127.0.0.1", HostNet_Port(local)) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  const char payload[16] = "fifteen bytes..";
  int64_t frames = 0;
  for (auto _ : state) {
    gDelivered = 0;
    for (int32_t sent = 0; sent < kFrames; sent += kBatch) {
      for (int32_t i = 0; i < kBatch; ++i) client->SendPacket(payload, sizeof payload);
      while (gDelivered < sent + kBatch) Network_Process();
    }
    frames += gDelivered;
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  Network_DestroyAll();
  Network_SetEventObserver(previous);
  Network_FreeAsyncMap();
  Buffer_FreeAll();
  DS_FreeAll();
}

BENCHMARK(framesOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
