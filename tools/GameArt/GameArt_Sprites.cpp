// The game's sprite table, backgrounds and sounds, and the dispatch to the painters of each family.
#include <cmath>
#include <cstdio>

#include "tools/GameArt/GameArt_Internal.h"

namespace {

// Lists the sprites and backgrounds with their sizes, sends each sprite to the painter that knows
// its name, and builds two sounds as complete WAV files in memory. A caller takes an entry from a
// list and passes it to the matching draw function with a canvas, and for sprites a frame number.
// The painters rely on the listed size and frame range, because they use fixed coordinates and
// index tables by frame. Sounds pass through tones(), which makes the samples, and then wav(),
// which puts the header before them; both hold the sample rate, so it must be changed in both.
constexpr double kPi = 3.14159265358979323846;

// Appends a little-endian integer of n bytes.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // The cast keeps the low 8 bits of each shifted value, so the lowest byte goes first: 22050 is
  // 0x5622 and is written in four bytes as 22 56 00 00. The count must not exceed 4, the width of
  // the value.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Builds a 44-byte header followed by mono 16-bit samples. An empty list of samples gives the
// header alone, with a data size of 0.
std::vector<uint8_t> wav(const std::vector<int16_t>& samples) {
  constexpr uint32_t kRate = 22050;
  std::vector<uint8_t> out;
  // Needed before anything is written, because both size fields stand ahead of the samples.
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  put(out, 36 + dataBytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The format chunk has 16 bytes after this size: PCM format, one channel, sample rate, bytes per
  // second, bytes per sample frame and bits per sample. Their order and widths are fixed by the
  // WAV format.
  put(out, 16, 4);
  put(out, 1, 2);
  put(out, 1, 2);
  put(out, kRate, 4);
  // Bytes per second is the rate times the 2 bytes of a mono sample. Stereo or another sample
  // width would change this field, the next ones and dataBytes together.
  put(out, kRate * 2, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(out, dataBytes, 4);
  // Negative samples keep their two's complement bits: -2 becomes 0xFFFE and is written as FE FF.
  for (int16_t s : samples) put(out, static_cast<uint16_t>(s), 2);
  return out;
}

// Notes of a square-ish tone (a sine with its third harmonic), each with a short attack and decay.
std::vector<int16_t> tones(const std::vector<double>& freqs, double noteSeconds, double amplitude) {
  // Must equal the rate in wav(), or the sounds would play at another pitch and speed.
  constexpr double kRate = 22050;
  std::vector<int16_t> out;
  // The fraction is dropped: 0.09 s is 1984.5 samples, so each note gets 1984.
  int per = static_cast<int>(noteSeconds * kRate);
  for (double f : freqs) {
    for (int i = 0; i < per; ++i) {
      // Time restarts at 0 for each note, so the notes follow one another without overlapping and
      // each has its own envelope.
      double t = i / kRate;
      // The volume rises in a straight line over the first 200 samples, about 9 ms, so a note
      // starts from silence and not with a click. The decay is tied to the note's length: whatever
      // noteSeconds is, it falls to exp(-3), about 5 percent, by the end.
      double env = std::min(1.0, i / 200.0) * std::exp(-3.0 * t / noteSeconds);
      double v = std::sin(2 * kPi * f * t) + 0.3 * std::sin(6 * kPi * f * t);
      // The two sines add up to at most 1.3, so dividing by 1.3 keeps the wave within -1 to 1.
      // With an amplitude of at most 1 the result then fits 16 bits; at 0.5 the peak stays below
      // 16384.
      out.push_back(static_cast<int16_t>(std::lround(v / 1.3 * env * amplitude * 32767)));
    }
  }
  return out;
}

}  // namespace

// Each entry holds the name, width, height and number of frames. A new sprite needs an entry here
// and a branch of the same name in one of the painters. Check the painter before raising a frame
// count: "s_eparrow" has 4 frames because its colour table has 4 entries. The list is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const std::vector<ArtSprite>& GameArt_Sprites() {
  static const std::vector<ArtSprite> kSprites = {
    {"s_xorgate", 40, 40, 1},
    {"s_andgate", 40, 40, 1},
    {"s_dubler", 60, 70, 1},
    {"s_nandgate", 40, 40, 1},
    {"s_notgate", 40, 40, 1},
    {"s_orgate", 40, 40, 1},
    {"s_norgate", 40, 40, 1},
    {"s_xnorgate", 40, 40, 1},
    {"si_nandgate", 38, 27, 2},
    {"si_norgate", 38, 27, 2},
    {"si_xnorgate", 38, 27, 2},
    {"si_nandgatew", 38, 27, 1},
    {"si_norgatew", 38, 27, 1},
    {"si_xnorgatew", 38, 27, 1},
    {"s_robot_icon", 24, 24, 1},
    {"si_andgate", 38, 27, 2},
    {"si_orgate", 38, 27, 2},
    {"si_notgate", 38, 27, 2},
    {"si_xorgate", 38, 27, 2},
    {"si_andgatew", 38, 27, 1},
    {"si_orgatew", 38, 27, 1},
    {"si_notgatew", 38, 27, 1},
    {"si_xorgatew", 38, 27, 1},
    {"s_boxL", 32, 32, 2},
    {"s_boxR", 32, 32, 2},
    {"s_boxJ", 32, 32, 2},
    {"s_boxU", 32, 32, 2},
    {"s_boxD", 32, 32, 2},
    {"s_box_0", 96, 32, 1},
    {"sc_left", 64, 16, 2},
    {"sc_right", 64, 16, 2},
    {"sc_jet", 64, 16, 2},
    {"s_inp", 8, 8, 2},
    {"s_boatL", 64, 16, 2},
    {"s_boatR", 64, 16, 2},
    {"s_maskin", 9, 9, 1},
    {"s_men", 32, 32, 2},
    {"s_menitm", 60, 24, 10},
    {"s_jet3", 64, 16, 2},
    {"s_tbU", 40, 40, 2},
    {"s_tbR", 40, 40, 2},
    {"s_tbL", 40, 40, 2},
    {"s_tbD", 40, 40, 2},
    {"s_wallU", 40, 40, 2},
    {"s_wallR", 40, 40, 2},
    {"s_wallL", 40, 40, 2},
    {"s_wallD", 40, 40, 2},
    {"s_fu75", 48, 48, 2},
    {"s_fu50", 48, 48, 2},
    {"s_fu25", 48, 48, 2},
    {"sm_View", 32, 32, 1},
    {"ss_cut", 8, 8, 6},
    {"ss_cutg", 51, 51, 6},
    {"sprite55", 8, 8, 1},
    {"s_gatecheck", 91, 74, 1},
    {"s_gatecheck2", 60, 70, 1},
    {"s_go", 64, 64, 2},
    {"s_tgo", 64, 64, 2},
    {"s_cop", 50, 50, 7},
    {"s_CopPaste", 220, 32, 2},
    {"s_stopg2", 100, 32, 1},
    {"sMock", 48, 48, 1},
    {"s_rman", 16, 32, 2},
    {"s_chap", 32, 32, 1},
    {"s_chapd", 32, 32, 1},
    {"s_exit2", 16, 32, 18},
    {"s_exit_spe", 16, 32, 16},
    {"s_spdbon", 16, 16, 1},
    {"s_jbon", 16, 16, 16},
    {"s_triag", 16, 16, 12},
    {"s_wall", 16, 16, 1},
    {"s_ground", 16, 16, 16},
    {"s_water_dwn", 17, 17, 1},
    {"s_water_up", 17, 16, 3},
    {"s_boat", 48, 16, 2},
    {"su_green", 16, 16, 1},
    {"su_blue", 16, 16, 1},
    {"su_red", 16, 16, 1},
    {"su_purple", 16, 16, 1},
    {"su_teal", 16, 16, 1},
    {"s_moln", 16, 16, 2},
    {"su_yellow", 16, 16, 1},
    {"su_white", 16, 16, 1},
    {"s_rman_wtr", 16, 32, 11},
    {"s_exok", 24, 24, 1},
    {"s_testo", 9, 9, 1},
    {"sprite16", 5, 5, 7},
    {"s_brizg", 10, 10, 4},
    {"s_ggr", 3, 3, 1},
    {"se_wallp", 16, 16, 1},
    {"se_color", 16, 16, 6},
    {"se_chap", 32, 32, 1},
    {"se_edflag", 16, 32, 10},
    {"se_edob", 32, 32, 12},
    {"se_edob2", 32, 32, 12},
    {"se_btt", 32, 32, 1},
    {"se_savel", 64, 24, 1},
    {"mask_square", 8, 8, 1},
    {"se_run", 64, 32, 1},
    {"se_loadl", 80, 24, 1},
    {"se_type", 64, 24, 1},
    {"se_btn2", 50, 50, 22},
    {"se_foldc", 64, 32, 1},
    {"se_btnl", 50, 50, 1},
    {"se_exit", 64, 24, 1},
    {"se_publish", 90, 32, 2},
    {"s_lvluser", 100, 80, 1},
    {"s_tact", 48, 64, 2},
    {"s_clr", 32, 15, 1},
    {"s_btn", 48, 64, 2},
    {"s_fps", 32, 15, 2},
    {"s_back", 52, 52, 1},
    {"s_lvspecial", 60, 50, 1},
    {"s_eparrow", 64, 64, 4},
    {"s_bbox", 26, 26, 6},
    {"sprite13", 150, 32, 1},
    {"s_specialgate", 60, 50, 1},
    {"s_tempR", 99, 31, 2},
    {"s_artut", 38, 38, 1},
    {"s_cursor_hand", 16, 16, 1},
    {"s_cursor_wire", 16, 16, 1},
    {"s_star", 16, 16, 1},
    {"s_delg", 44, 52, 1},
    {"s_lock", 16, 16, 1},
    {"s_check", 16, 16, 1},
    {"s_cross", 16, 16, 1},
    {"s_robotb_icon", 24, 24, 1},
    {"s_clock_icon", 24, 24, 1},
    {"s_button_icon", 24, 24, 1},
    {"s_bonus_icon", 24, 24, 1},
    {"s_fuel_icon", 24, 24, 1},
    {"s_wall_icon", 24, 24, 1},
    {"ss_cut2", 8, 8, 6},
    {"s_colour_icon", 24, 24, 1},
    {"s_page_dot", 8, 8, 2},
    {"s_spinner", 16, 16, 8},
  };
  return kSprites;
}

void GameArt_DrawSprite(const ArtSprite& sprite, int frame, ArtCanvas* canvas) {
  std::string name = sprite.name;
  // The painters are tried in this order and the first to return true ends the search. PaintWorld
  // accepts every name that starts with "su_", so PaintMenus never sees one.
  if (art::PaintCircuit(name, frame, *canvas) || art::PaintWorld(name, frame, *canvas) ||
      art::PaintMenus(name, frame, *canvas))
    return;
  // An unknown name is reported but doesn't stop the program; the caller gets no sign of it, as
  // the function returns nothing.
  std::fprintf(stderr, "mkgameart: no picture for %s\n", sprite.name);
}

const std::vector<ArtBackground>& GameArt_Backgrounds() {
  static const std::vector<ArtBackground> kBackgrounds = {
      {"bgr_shema", 16, 16}, {"bgr_gi", 32, 32}, {"bgr_title", 64, 64}, {"bgr_editor", 16, 16}};
  return kBackgrounds;
}

// The first three backgrounds are matched by name and the last branch takes every other name, so a
// new entry in the list looks like "bgr_editor" until it gets its own branch.
void GameArt_DrawBackground(const ArtBackground& b, ArtCanvas* canvas) {
  ArtCanvas& c = *canvas;
  std::string n = b.name;
  if (n == "bgr_shema") {
    c.Clear(ArtRgb(0x0E1424));
    // A line on the top and left edges is enough for a grid: tiles laid side by side supply the
    // other two edges, and the lines don't double.
    c.Rect(0, 0, 16, 1, ArtRgb(0x1A2440));
    c.Rect(0, 0, 1, 16, ArtRgb(0x1A2440));
  } else if (n == "bgr_gi") {
    c.Clear(ArtRgb(0x101A14));
    c.Rect(0, 0, 32, 1, ArtRgb(0x1E3326));
    c.Rect(0, 0, 1, 32, ArtRgb(0x1E3326));
    // The fainter lines at 16 halve the 32-pixel cell. They are drawn after the brighter ones and
    // so cover them where they cross.
    c.Rect(16, 0, 17, 32, ArtRgb(0x16261C));
    c.Rect(0, 16, 32, 17, ArtRgb(0x16261C));
  } else if (n == "bgr_title") {
    c.Clear(ArtRgb(0x000040));
    c.Line(0, 20, 24, 20, 1.5, ArtRgb(0x14206A));
    c.Line(24, 20, 40, 36, 1.5, ArtRgb(0x14206A));
    c.Line(40, 36, 64, 36, 1.5, ArtRgb(0x14206A));
    // The discs come after the lines so that they cover the two bends of the trace.
    c.Disc(24, 20, 2, ArtRgb(0x1E2E8A));
    c.Disc(40, 36, 2, ArtRgb(0x1E2E8A));
  } else {
    c.Clear(ArtRgb(0x5FA96A));
    c.Rect(0, 15, 16, 16, ArtRgb(0x54985E));
    c.Rect(15, 0, 16, 16, ArtRgb(0x54985E));
  }
}

// Four rising notes of 0.09 s: 4 x 1984 samples take 15872 bytes, 15916 with the header.
std::vector<uint8_t> GameArt_SoundYay() { return wav(tones({523.25, 659.25, 783.99, 1046.5}, 0.09, 0.5)); }

// Two falling notes, longer than those of the other sound, at the same amplitude.
std::vector<uint8_t> GameArt_SoundNoNo() { return wav(tones({220.0, 164.81}, 0.16, 0.5)); }
