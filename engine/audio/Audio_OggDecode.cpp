// Ogg Vorbis decoding with the integer decoder: reading an asset's bytes in memory, opening files, a
// whole asset decoded into one buffer, the length of an Ogg asset, and a channel's buffers and stop.
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/Base/Console.h"
#include "engine/audio/Audio_Device.h"
#include "engine/audio/Audio_Ogg_Internal.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

constexpr long kInvalidArgument = -131;  // OV_EINVAL
// The largest decoded sound kept in one buffer (OpenAL sizes are 32-bit signed).
constexpr int64_t kMaxDecoded = std::numeric_limits<int32_t>::max();

// Read callback for the decoder: copies from the asset's bytes at the channel's readPosition and
// moves it on. Returning 0 signals the end of the data.
size_t memRead(void* destination, size_t size, size_t count, void* source) {
  SOggChannel* c = static_cast<SOggChannel*>(source);
  const CAudioAsset* a = c->asset;
  if (!a || !a->oggData || size == 0) return 0;
  uint32_t position = static_cast<uint32_t>(c->readPosition);
  if (position >= a->oggLength) return 0;
  size_t left = a->oggLength - position;
  // Dividing instead of multiplying keeps size * count from overflowing before it is known to fit.
  // With 100 bytes left, a request for 8192 single bytes yields 100.
  size_t want = count > left / size ? left : size * count;
  std::memcpy(destination, a->oggData + position, want);
  c->readPosition += static_cast<int32_t>(want);
  return want;
}

// Positions below the start are refused like those beyond the end, so a read never starts outside
// the asset's bytes.
int memSeek(void* source, ogg_int64_t offset, int whence) {
  SOggChannel* c = static_cast<SOggChannel*>(source);
  int64_t length = c->asset ? c->asset->oggLength : 0;
  // Only the low 32 bits count, read as signed, so 0xFFFFFFFF means -1.
  int64_t low = static_cast<int32_t>(static_cast<uint32_t>(offset & 0xFFFFFFFF));
  int64_t position;
  switch (whence) {
    case 0: position = low; break;
    case 1: position = c->readPosition + low; break;
    case 2: position = length - low; break;
    default: return -1;
  }
  if (position < 0) {
    c->readPosition = 0;
    return -1;
  }
  // The exact end is a valid position, where the next read returns 0. A refused seek still moves
  // readPosition, to the nearer end of the data.
  if (position > length) {
    c->readPosition = static_cast<int32_t>(length);
    return -1;
  }
  c->readPosition = static_cast<int32_t>(position);
  return 0;
}

// The bytes are borrowed from the asset, so there is nothing to release when ov_clear closes the
// source.
int memClose(void*) { return 0; }

long memTell(void* source) { return static_cast<SOggChannel*>(source)->readPosition; }

void logDecoded(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDecoded(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished text is passed as an argument, so a percent sign in a sound name is not taken as
  // a format. Text beyond 1023 characters is cut.
  LogConsole->Output("%s", line);
}

}  // namespace

ov_callbacks Ogg_MemCallbacks() {
  ov_callbacks cb;
  cb.read_func = memRead;
  cb.seek_func = memSeek;
  cb.close_func = memClose;
  cb.tell_func = memTell;
  return cb;
}

// The channel itself is the decoder's data source, so it must stay at the same address until
// ov_clear. Asset and position are set first because opening already reads through the callbacks.
int Ogg_OpenMemory(SOggChannel* c, CAudioAsset* asset) {
  c->asset = asset;
  c->readPosition = 0;
  return ov_open_callbacks(c, &c->decoder, nullptr, 0, Ogg_MemCallbacks());
}

// Returns 1 when the file cannot be opened, a negative decoder error, or 0 on success. After
// success the decoder owns the file and ov_clear closes it; after a failure it is still ours to
// close.
int Ogg_OpenFile(OggVorbis_File* decoder, const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 1;
  int code = ov_open(f, decoder, nullptr, 0);
  if (code < 0) std::fclose(f);
  return code;
}

bool Ogg_PlayableChannels(const vorbis_info* info) { return info && (info->channels == 1 || info->channels == 2); }

SOggChannel::~SOggChannel() {
  if (buffersMade) Audio_Device().DeleteBuffers(2, buffers);
}

void SOggChannel::CreateBuffers() {
  // Reports any older error under its own label, so the check after GenBuffers shows only what
  // that call caused.
  Audio_CheckALError("SOggChannel before alGenBuffers");
  Audio_Device().GenBuffers(2, buffers);
  Audio_CheckALError("SOggChannel alGenBuffers");
  buffersMade = true;
}

void SOggChannel::Stop() {
  if (state == 0) return;
  IAudioDevice& d = Audio_Device();
  // Stopping comes first because it marks the queued buffers as processed, and only processed
  // buffers can be unqueued. The channel has two buffers, hence the limit of 2 below.
  d.SourceStop(source);
  int queued = d.GetSourcei(source, AL_BUFFERS_QUEUED);
  for (int i = 0; i < queued && i < 2; ++i) {
    uint32_t b = 0;
    d.SourceUnqueueBuffers(source, 1, &b);
  }
  ov_clear(&decoder);
  // info pointed into the decoder that was just cleared.
  info = nullptr;
  state = 0;
}

// Decodes the whole asset to 16-bit samples in one device buffer and returns its name, or 0 on
// failure. The caller must have set oggData and oggLength, as Prepare does.
uint32_t DecompressOgg(CAudioAsset* asset) {
  const char* name = asset->name ? asset->name : "";
  logDecoded("Decoding ogg %s ...\n", name);
  SOggChannel temp;
  int code = Ogg_OpenMemory(&temp, asset);
  if (code < 0) {
    logDecoded("Error %d opening ogg stream for %s\n", code, name);
    return 0;
  }
  vorbis_info* info = ov_info(&temp.decoder, -1);
  if (!Ogg_PlayableChannels(info)) {
    logDecoded("Ogg stream %s has %d channels: only mono and stereo sounds are played\n", name,
               info ? info->channels : 0);
    ov_clear(&temp.decoder);
    return 0;
  }
  int format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  int64_t frameBytes = info->channels == 1 ? 2 : 4;
  int64_t total = ov_pcm_total(&temp.decoder, -1);
  // One second of stereo at 44100 Hz is 44100 * 4 = 176400 bytes. A negative or zero total becomes
  // 0 and takes the failure path below, as does a size above the 32-bit limit.
  int64_t expected = total > 0 ? total * frameBytes : 0;
  uint8_t* bytes = expected > 0 && expected <= kMaxDecoded ? static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(expected)) : nullptr;
  if (!bytes) {
    logDecoded("ERROR: failed to allocate buffer of %d bytes for sound %s\n", static_cast<int>(expected), name);
    ov_clear(&temp.decoder);
    return 0;
  }
  int64_t got = 0;
  // ov_read may return less than asked, so it is repeated until the expected size is reached. Zero
  // is the end of the stream and a negative value an error; both end the loop.
  while (got < expected) {
    int bitstream = 0;
    int64_t want = expected - got;
    long n = ov_read(&temp.decoder, reinterpret_cast<char*>(bytes + got), static_cast<int>(want > 65536 ? 65536 : want), &bitstream);
    if (n < 0) logDecoded("ov_read error: %d\n", static_cast<int>(n));
    if (n <= 0) break;
    got += n;
  }
  if (got != expected)
    logDecoded("Ogg unexpected decompressed size: %d (expected: %d)\n", static_cast<int>(got), static_cast<int>(expected));
  IAudioDevice& d = Audio_Device();
  uint32_t buffer = 0;
  d.GenBuffers(1, &buffer);
  // Only the bytes actually decoded are uploaded, so a short stream is still kept. OpenAL copies
  // them, which lets the memory be freed right after; info->rate has to be read before ov_clear.
  d.BufferData(buffer, format, bytes, static_cast<int>(got), static_cast<int>(info->rate));
  Audio_CheckALError("DecompressOgg: alBufferData");
  MEM_FREE(bytes);
  ov_clear(&temp.decoder);
  return buffer;
}

float Ogg_GetSoundLength(CAudioAsset* asset) {
  if (asset->streamed) Audio_FindStreamPath(asset);
  SOggChannel temp;
  int code;
  if (asset->streamed) {
    if (!asset->filePath) return 0.0f;
    code = Ogg_OpenFile(&temp.decoder, asset->filePath);
    // This code is positive, so the general test for negative errors below would miss it and go on
    // with a decoder that was never opened.
    if (code == 1) return 0.0f;
  } else {
    code = Ogg_OpenMemory(&temp, asset);
  }
  if (code < 0) return 0.0f;
  int64_t total = ov_pcm_total(&temp.decoder, -1);
  vorbis_info* info = ov_info(&temp.decoder, -1);
  float seconds = 0.0f;
  // The length comes from the frame total without decoding: 88200 frames at 44100 Hz give 2
  // seconds. An unusable total or rate leaves 0.
  if (total != kInvalidArgument && total >= 0 && info && info->rate > 0)
    seconds = static_cast<float>(static_cast<double>(total) / static_cast<double>(info->rate));
  ov_clear(&temp.decoder);
  return seconds;
}
