// CStream: a growable block of bytes with a read/write position. Numbers are little-endian: int32 as
// 4 bytes, real as the 8 bytes of an IEEE double, string as an int32 byte count and the bytes without
// terminator (null or empty text: the count 0 alone). The hex text form is two upper-case digits per
// byte. A compressed block is a 4-byte count c and c bytes of a zlib stream.
//
// `size` is the block's length, not the amount written: writes grow the block by doubling, so after
// writing the meaningful bytes are those before the position. Size and position stay within the 32-bit
// signed range. Reads never touch bytes outside the block: at or past the end, or at a negative
// position, they give zeros and counts of 0. A borrowing stream points into another stream's block and
// never frees it; it must not outlive that stream, and it takes a copy of its own before it grows.
#pragma once
#include <cstddef>
#include <cstdint>

class CStream {
 public:
  // An owned block of size bytes cleared to zero (none for 0), position 0.
  explicit CStream(int32_t size = 0);
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  ~CStream();
  static void* operator new(size_t size);
  static void operator delete(void* p);

  uint8_t* GetData() const { return data; }
  int64_t GetSize() const { return size; }
  int64_t GetPosition() const { return position; }
  void SetPosition(int64_t to);
  // Origin 0 from the start, 1 from the position, 2 from the size; any other leaves it. No clamping.
  int64_t Seek(int64_t offset, int origin);

  // Copy min(n, bytes left) bytes from the position and advance; the count (0 for a null destination).
  int32_t Read(void* memory, int32_t n);
  int32_t ReadBytes(char* buffer, int32_t n);
  // Copies n bytes at the position, growing the block to twice its size or, when that is not enough,
  // to position + n (new bytes cleared); advances by n and gives n. 0 for a null source, n <= 0, a
  // negative position, or a block that would pass 2 GiB.
  int32_t Write(const void* memory, int32_t n);
  void WriteInt(int32_t value);
  void WriteReal(double value);
  void WriteString(const char* text);
  // The value at the position, which advances; 0 and no move unless all its bytes lie in the block.
  int32_t ReadInt();
  double ReadReal();
  // Reads a count and up to that many bytes (no more than the block holds) into a new NUL-terminated
  // tracked block for *out; a count of 0 or less gives null. Gives the number of text bytes read.
  int32_t ReadString(char** out);
  // The hex form of the bytes before the position into a new tracked text for *out (null when there
  // are none); gives the number of bytes converted.
  int32_t ToHex(char** out);
  // Replaces the contents by the bytes of the text's digit pairs: the size is the number of pairs at
  // even offsets whose two characters are both hexadecimal digits (either case), and that many pairs
  // from the start are decoded (a character that is no digit reads as 0). Position 0.
  void FromHex(const char* text);
  // Takes n bytes of source at its position (n = 0: the whole source from its start). With borrow the
  // stream points into source's block there, size n, position 0 (n is held to what source has left);
  // otherwise min(n, what is left) bytes are written in at this stream's position. Source advances by
  // n. Gives the bytes taken.
  int32_t ReadStream(CStream* source, int32_t n, bool borrow);
  // Replaces the block by the named file's bytes after the first skip bytes, read from the save area
  // when it is there, else from the game folder; with neither, the stream has no block (GetData null).
  // A file that exists always gives a block, even when it holds no bytes. The position is kept.
  void LoadFile(const char* name, int32_t skip);
  // Restores a block stored through the seeded byte permutation of engine/scramble: every byte of the
  // block goes through the seed's decode table. The position is kept.
  void Decode(int32_t seed);

 private:
  bool ensureRoom(int64_t n);
  int64_t remaining() const;
  void release();

  bool borrowed;
  int64_t size;
  int64_t position;
  uint8_t* data;
};

// Destroys and frees a stream made with new.
void DeleteStream(CStream* stream);

// Inflates the zlib stream at source's position into destination (written at its position), taking
// 16384 bytes at a time. 0 when the stream's end was reached; -3 when the input ran out first or the
// data is bad (or asks for a dictionary), -4 out of memory, -1 when destination refused bytes, or
// another zlib code from initialisation.
int32_t Stream_Inflate(CStream* source, CStream* destination);
// Reads the 4-byte count c at source's position (0 when it is not all there), logs
// "ZDecompressStream %d\n", inflates the next c bytes (no more than source holds) into a new stream,
// logs "Done ZDecompressStream\n" and gives it at position 0; null on failure.
CStream* ZDecompressStream(CStream* source);
// zlib's allocation callbacks over the tracking allocator (allocations cleared).
void* Stream_ZAlloc(void* opaque, unsigned int items, unsigned int size);
void Stream_ZFree(void* opaque, void* address);
