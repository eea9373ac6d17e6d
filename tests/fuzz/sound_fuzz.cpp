// Arbitrary bytes as sound data: the WAV and AU image check, then the Ogg Vorbis opener and decoder
// reading from memory as a compressed sound does.
#include <cstddef>
#include <cstdint>

#include "engine/audio/Audio_Ogg_Internal.h"
#include "engine/audio/Sound_Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char why[128];
  Sound_CheckWaveImage(data, size, why, sizeof why);
  CAudioAsset asset;
  asset.oggData = data;
  asset.oggLength = static_cast<uint32_t>(size);
  SOggChannel channel;
  if (Ogg_OpenMemory(&channel, &asset) == 0) {
    ov_info(&channel.decoder, -1);
    ov_pcm_total(&channel.decoder, -1);
    char pcm[4096];
    for (int i = 0; i < 64; ++i) {
      int bitstream = 0;
      if (ov_read(&channel.decoder, pcm, sizeof pcm, &bitstream) <= 0) break;
    }
    ov_raw_seek(&channel.decoder, 0);
    ov_clear(&channel.decoder);
  }
  return 0;
}
