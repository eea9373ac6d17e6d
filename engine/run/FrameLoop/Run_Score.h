// The high-score table: the ten best scores with a name each, highest first, kept for the whole run and
// stored in "hiscore.dat" in the save area. Entries are numbered 1 to 10.
//
// "hiscore.dat", little-endian: "HISC", u32 length of the whole file, then ten entry records, entry 1
// first: u32 name length n (0 for no name), the name's bytes padded with 0xF0 to a multiple of 4, u32 score.
#pragma once
#include <cstdint>

inline constexpr int32_t SCORE_ENTRIES = 10;

// Every entry gets the cleared-entry text and score 0 (start-up).
void Score_Init();
// Reads "hiscore.dat" from the save area (start-up).
void Score_Load();
// Writes "hiscore.dat" into the save area when Score_Add changed the table since the last read or write.
void Score_Save();
// Reads a table file. A missing, short or foreign file changes nothing; a name longer than 256 bytes or a
// record running past the data stops the reading there. The table is clean afterwards.
void Score_ReadFile(const char* path);
// Writes the table file, replacing the old one whole (File_ReplaceWhole). True when it was written: the
// table is clean afterwards; otherwise the old file is as it was and the table stays dirty, so a later
// save tries again.
bool Score_WriteFile(const char* path);
// Entry k (1 to 10) gets a copy of the name (empty text for null) and the score.
void Score_Set(int32_t k, const char* name, int32_t score);
// Every entry gets the cleared-entry text and score 0; the table stays as dirty or clean as it was.
void Score_Clear();
// Enters the score before the first entry with a strictly lower one (later entries move down, the tenth
// drops out) and makes the table dirty; a score that beats none changes nothing.
void Score_Add(const char* name, int32_t score);
// Entry k's score, 0 outside 1 to 10.
int32_t Score_GetValue(int32_t k);
// Entry k's name, null for none and outside 1 to 10.
const char* Score_GetName(int32_t k);
// Whether the table changed since the last read or write.
bool Score_IsDirty();
// The text given to cleared entries ("<nobody>" at start; null gives entries an empty name).
void Score_SetClearedText(const char* text);
// Shows the table: nothing on this platform.
void Score_Show(int32_t score);
// Draws the table between two corners in the current font, colour and alignment of text.
void Score_DrawTable(float x1, float y1, float x2, float y2);
