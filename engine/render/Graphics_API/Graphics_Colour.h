// Colour arithmetic and the draw state. Script colours are 0x00BBGGRR (red in the low byte) with a
// separate alpha from 0 to 1; device and vertex colours are 0xAARRGGBB. "round" below is to the nearest
// integer with halves to even.
#pragma once
#include <cstdint>

// Alpha 0..1 as a byte: above 1 gives 255, below 0 gives 0, else truncate(alpha * 255).
uint8_t GR_Colour_FloatToByte(float alpha);
// The script colour as ARGB: red and blue exchanged, the alpha byte on top.
uint32_t GR_Colour_ToARGB(uint32_t colour, uint8_t alpha);
// Engine colour and alpha 0..1 to a device colour 0xAARRGGBB; the alpha byte is alpha x 255 truncated and
// clamped to 0..255.
uint32_t GR_Colour_ToARGBFloat(uint32_t colour, float alpha);
// alpha << 24 | the colour's low 24 bits, no exchange.
uint32_t GR_Colour_WithAlpha(uint32_t colour, uint8_t alpha);
// red | green << 8 | blue << 16, each cut to its low 8 bits.
uint32_t GR_Colour_Make(int32_t red, int32_t green, int32_t blue);
// Per channel round(b t + a (1 - t)); 24 bits.
uint32_t GR_Colour_Blend(uint32_t a, uint32_t b, double t);
// Per channel round(a (1 - t) + b t), each channel's low 8 bits; 24 bits; t is not clamped.
uint32_t GR_Colour_Merge(uint32_t a, uint32_t b, double t);
// red << 16 | green << 8 | blue to hue, saturation and value bytes.
void GR_Colour_RGBToHSV(uint32_t rgb, uint8_t* hue, uint8_t* saturation, uint8_t* value);
void GR_Colour_HSVToRGB(uint8_t hue, uint8_t saturation, uint8_t value, uint8_t* red, uint8_t* green, uint8_t* blue);
// The hue, saturation and value bytes of a script colour, and back.
void GR_Colour_ToHSV(uint32_t colour, uint8_t* hue, uint8_t* saturation, uint8_t* value);
uint32_t GR_Colour_FromHSV(uint8_t hue, uint8_t saturation, uint8_t value);
// Three bytes stored in order, stored reversed, and packed as first << 16 | second << 8 | third.
void GR_Colour_SetTriple(uint8_t* out, uint8_t first, uint8_t second, uint8_t third);
void GR_Colour_SetTripleBGR(uint8_t* out, uint8_t first, uint8_t second, uint8_t third);
uint32_t GR_Colour_FromTriple(uint8_t first, uint8_t second, uint8_t third);

// The draw colour (ARGB, the draw alpha on top; 0xFF000000 at load) and alpha (255 at load).
void GR_Draw_SetColour(uint32_t colour);
// Clamped to 0..1; the draw alpha becomes truncate(alpha * 255).
void GR_Draw_SetAlpha(float alpha);
// The draw colour as a script colour, the alpha byte still on top.
uint32_t GR_Draw_GetColour();
// The draw colour as ARGB, for vertices.
uint32_t GR_Draw_GetColourARGB();
float GR_Draw_GetAlpha();
uint8_t GR_Draw_GetAlphaByte();

// Circle precision: clamped to 4..64 and rounded down to a multiple of 4; the cosine and sine tables
// hold entries 0..precision.
void GR_Draw_SetCirclePrecision(int precision);
void GR_Draw_InitCircleTable();
int GR_Draw_GetCirclePrecision();
const float* GR_Draw_CircleCos();
const float* GR_Draw_CircleSin();
