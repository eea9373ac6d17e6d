// The characters of a dialog's texts that Dear ImGui's 16-bit characters cannot hold: those beyond
// U+FFFF (emoji, rarer CJK), the private-use ones (U+E000 to U+F8FF) and bytes that are not UTF-8.
// For an edit, each distinct one stands as a private-use character (U+E000 up) and comes back byte for
// byte; the font draws those as its box. For a text only shown, each becomes the box character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The box drawn for a character the font lacks (U+25A1).
inline constexpr char32_t kDialogBoxChar = 0x25A1;

// One UTF-8 character read at the start of a text: its code point and byte length (at least 1); a byte
// that starts no valid character reads as itself with valid false.
struct DialogChar {
  char32_t code = 0;
  size_t bytes = 1;
  bool valid = false;
};
DialogChar DialogChar_Read(std::string_view text);
// A text with every character the font cannot be asked for turned into the box.
std::string DialogChar_Shown(std::string_view text);
// The first bytes of a text, at most limit of them, ending on a whole character.
std::string_view DialogChar_Cut(std::string_view text, size_t limit);

class DialogChars {
 public:
  // The character that ImGui's keyboard input carries for a kept one; the edit's filter swaps it for the
  // stand-in (private-use characters typed on the keyboard are dropped by ImGui).
  static constexpr char32_t kTypedKept = 0xFFFC;
  // The most distinct kept characters a dialog holds; more become the box.
  static constexpr size_t kMaxKept = 0xF8FF - 0xE000 + 1;

  // A text as the edit holds it.
  std::string ToEdit(std::string_view text);
  // The edit's text with every kept character back.
  std::string FromEdit(std::string_view edit) const;

  // Typed text (UTF-8) as ImGui's characters, in order: a kept character is queued and given as
  // kTypedKept.
  std::vector<char32_t> Typed(std::string_view text);
  // The filter of an edit's typed characters: kTypedKept becomes the stand-in queued first.
  char32_t Filter(char32_t typed);
  // Forgets the typed characters that no edit took this frame.
  void EndFrame() { pending_.clear(); }

 private:
  char32_t standIn(std::string_view bytes);
  static bool kept(const DialogChar& c);

  std::vector<std::string> kept_;  // kept_[i]: the bytes that U+E000 + i stands for
  std::deque<char32_t> pending_;   // stand-ins typed, not yet taken by an edit
};
