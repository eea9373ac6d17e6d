// Stateless digests and encodings: the program's CRC-32, MD5 (RFC 1321), SHA-1 (FIPS 180-1, with the
// message-processing interface of RFC 3174) and base64 (RFC 4648 standard alphabet, '=' padding).
#pragma once
#include <cstdint>

// ---- CRC-32 ----
// Fills the reflected CRC-32 table (polynomial 0xEDB88320). Called once at runtime initialisation; the
// CRC functions also build it on first use.
void CRC32_Init();
// The reflected CRC-32 register started at 0xFFFFFFFF, returned without the final inversion (the bitwise
// complement of the standard CRC-32): "abc" gives 0xCADBBE3D, empty input 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
uint32_t CRC32_Buffer(const void* bytes, int32_t length);
// CRC32_Buffer of exactly 8 bytes, eight table lookups at once (a map key's payload).
uint32_t CRC32_Bytes8(const void* bytes);

// ---- MD5 ----
struct SMD5Context {
  uint32_t count[2];   // bit count, low word first
  uint32_t state[4];   // A, B, C, D
  uint8_t buffer[64];  // input block being filled
  uint8_t digest[16];  // set by MD5_Final
};
void MD5_Init(SMD5Context* context);
void MD5_Update(SMD5Context* context, const void* bytes, uint32_t length);
// Pads, appends the little-endian bit length and stores the 16-byte digest in the context.
void MD5_Final(SMD5Context* context);
// One 64-byte block into the state.
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

// ---- SHA-1 ----
struct SSHA1Context {
  uint32_t H[5];              // H0 to H4; the digest once computed
  uint32_t lengthLow;         // message length in bits, low word
  uint32_t lengthHigh;        // message length in bits, high word
  int32_t messageBlockIndex;  // bytes filled in messageBlock
  uint8_t messageBlock[64];
  bool computed;
  bool corrupted;
};
void SHA1_Reset(SSHA1Context* context);
// Feeds bytes; input after the digest was computed, or beyond 2^64 - 1 bits, marks the context corrupted.
void SHA1_Input(SSHA1Context* context, const void* bytes, uint32_t length);
// False when corrupted; otherwise pads once, marks the digest computed and gives true (H holds it).
bool SHA1_Result(SSHA1Context* context);
void SHA1_ProcessBlock(SSHA1Context* context);
void SHA1_Pad(SSHA1Context* context);

// ---- Base64 ----
// Encodes length bytes into out, which must hold at least 4 * ceil(length / 3) + 1 bytes; the text is
// always terminated.
void Base64_Encode(const void* bytes, int32_t length, char* out);
// Decodes groups of 4 characters until the first '=', the first character outside the alphabet or the
// end of the text; a final group of 2 or 3 characters gives 1 or 2 bytes. At most outSize - 1 bytes are
// written, followed by a 0 byte when terminate is set.
void Base64_Decode(const char* text, int32_t outSize, void* out, bool terminate);
