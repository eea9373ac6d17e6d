// The walk from received bytes to data events: framed packets one event each, anything else one event
// for all its bytes. A frame that a stream read cut short is held and completed from the next reads;
// datagrams are whole, so a frame longer than its datagram is dropped.
#include <algorithm>
#include <cstring>

#include "engine/core/Buffer/Buffer.h"
#include "engine/core/Buffer/Buffer_Table.h"
#include "engine/net/Networking/Network.h"
#include "engine/net/Networking/Network_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// What the bytes at p (left of them) are.
enum class Lead { Frame, CutFrame, CutHeader, Plain };

Lead classify(const uint8_t* p, int32_t left, uint32_t* payload) {
  if (left < 4 || Network_ReadWord(p, 0) != kNetworkPacketMagic) return Lead::Plain;
  if (left < 8) return Lead::CutHeader;
  if (Network_ReadWord(p, 4) != kNetworkHeaderSize) return Lead::Plain;
  if (left < 12) return Lead::CutHeader;
  *payload = Network_ReadWord(p, 8);
  if (*payload > kNetworkMaxFramePayload) return Lead::Plain;
  return *payload <= static_cast<uint32_t>(left) - kNetworkHeaderSize ? Lead::Frame : Lead::CutFrame;
}

}  // namespace

bool tbSocket::deliver(const uint8_t* payload, int32_t length) {
  int32_t index = Buffer_Create(length, BUFFER_FIXED, 1);
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) return !destroyed;  // no memory for the frame: it is dropped
  if (length > 0) std::memcpy(buffer->data, payload, static_cast<size_t>(length));
  Network_SendDataEvent(socketId, index, length);
  // The event may have deleted the buffer itself, and a new one may have taken its index.
  if (Buffer_Get(index) == buffer) Buffer_Delete(index);
  return !destroyed;
}

void tbSocket::holdPending(const uint8_t* bytes, int32_t have, int32_t total) {
  int32_t size = std::max(total, static_cast<int32_t>(kNetworkHeaderSize));
  m_pending = static_cast<uint8_t*>(MEM_RESIZE(m_pending, static_cast<size_t>(size)));
  std::memcpy(m_pending, bytes, static_cast<size_t>(have));
  m_pendingHave = have;
  m_pendingTotal = total;
}

void tbSocket::dropPending() {
  MEM_FREE(m_pending);
  m_pending = nullptr;
  m_pendingHave = 0;
  m_pendingTotal = 0;
}

int32_t tbSocket::completePending(int32_t count, const uint8_t* bytes) {
  int32_t used = 0;
  while (m_pendingTotal == 0) {
    // Only part of the header is known: take bytes up to the full header, then decide.
    int32_t take = std::min(static_cast<int32_t>(kNetworkHeaderSize) - m_pendingHave, count - used);
    std::memcpy(m_pending + m_pendingHave, bytes + used, static_cast<size_t>(take));
    m_pendingHave += take;
    used += take;
    uint32_t payload = 0;
    Lead lead = classify(m_pending, m_pendingHave, &payload);
    if (lead == Lead::CutHeader) return used;  // still short, and the read is used up
    if (lead == Lead::Plain) {
      // Not a frame after all: the held bytes and the whole rest of the read are one plain payload.
      int32_t total = m_pendingHave + (count - used);
      uint8_t* all = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(total)));
      std::memcpy(all, m_pending, static_cast<size_t>(m_pendingHave));
      std::memcpy(all + m_pendingHave, bytes + used, static_cast<size_t>(count - used));
      dropPending();
      deliver(all, total);
      MEM_FREE(all);
      return count;
    }
    m_pendingTotal = static_cast<int32_t>(kNetworkHeaderSize + payload);
    m_pending = static_cast<uint8_t*>(MEM_RESIZE(m_pending, static_cast<size_t>(m_pendingTotal)));
  }
  int32_t take = std::min(m_pendingTotal - m_pendingHave, count - used);
  std::memcpy(m_pending + m_pendingHave, bytes + used, static_cast<size_t>(take));
  m_pendingHave += take;
  used += take;
  if (m_pendingHave < m_pendingTotal) return used;
  uint8_t* frame = m_pending;
  int32_t length = m_pendingTotal - static_cast<int32_t>(kNetworkHeaderSize);
  m_pending = nullptr;
  dropPending();
  deliver(frame + kNetworkHeaderSize, length);
  MEM_FREE(frame);
  return used;
}

void tbSocket::DispatchReceived(int32_t count, const uint8_t* bytes) {
  if (!bytes) bytes = receiveBuffer;
  if (count <= 0 || !bytes) return;
  NetworkWalkGuard guard;
  bool wasWalking = m_walking;
  m_walking = true;
  bool stream = type != NETWORK_UDP;
  int32_t at = 0;
  if (stream && m_pendingHave > 0) at = completePending(count, bytes);
  while (at < count && !destroyed) {
    const uint8_t* p = bytes + at;
    int32_t left = count - at;
    uint32_t payload = 0;
    Lead lead = classify(p, left, &payload);
    if (lead == Lead::Frame) {
      deliver(p + kNetworkHeaderSize, static_cast<int32_t>(payload));
      at += static_cast<int32_t>(kNetworkHeaderSize + payload);
    } else if (lead == Lead::Plain || (lead == Lead::CutHeader && !stream)) {
      deliver(p, left);
      break;
    } else {
      // A cut frame: a stream completes it from the next reads; a datagram's is lost.
      if (stream) holdPending(p, left, lead == Lead::CutFrame ? static_cast<int32_t>(kNetworkHeaderSize + payload) : 0);
      break;
    }
  }
  m_walking = wasWalking;
}
