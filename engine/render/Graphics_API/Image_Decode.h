// Image decoders: PNG, JPEG and GIF data in memory to a block of 32-bit pixels 0xAARRGGBB (bytes blue,
// green, red, alpha), rows top to bottom without padding. Sides above 16384 pixels are refused.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kImageMaxSide = 16384;

// Decodes a PNG. The pixels belong to the decoder until PNG_Free releases them; a new PNG_Load first
// releases the image it held, so the answer is always the new data's. Null (width and height -1) on
// failure, after "Not a PNG" (bad signature) and "ReadPNG :: a PNG error occured" on the console.
// Greyscale of any depth, palettes, 16-bit channels and interlaced images all come out as 8-bit
// channels; a palette's transparency becomes alpha, every other image is opaque.
uint32_t* PNG_Load(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height);
void PNG_Free();

// Decodes a JPEG (greyscale, RGB or CMYK) into opaque pixels; the block is tracked memory owned by the
// caller. Null on any error.
uint32_t* JPEG_Decode(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height);

// Decodes the first image of a GIF through the global colour map, sized as the logical screen; pixels of
// the transparent index (graphics-control extension) get alpha 0. Interlaced images come out in row
// order. The block is tracked memory owned by the caller. Null when the data cannot be read, there is
// no global colour map, or the first image does not cover the screen.
uint32_t* GIF_Decode(const uint8_t* data, size_t byteCount, int32_t* width, int32_t* height);
