// A dialog's message laid out once: broken at '\n' and wrapped at a width into lines, each drawn by
// itself, and only the lines in view are drawn when it scrolls. So a text of any length (megabytes of
// an HTML page) draws in a few thousand vertices and stays quick. The lines index the text shown, in
// which the characters the font cannot be asked for are boxes (DialogChars).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DialogText {
 public:
  // The longest line in bytes: a line of characters too narrow to wrap is cut there.
  static constexpr size_t kLineBytes = 1024;
  // The most lines shown; a text of more shows its first ones and a last line "…".
  static constexpr size_t kMaxLines = 200000;

  // Lays a text out for the current ImGui font; lines wider than wrapWidth wrap at a word where they can.
  void Layout(std::string_view text, float wrapWidth);
  bool Empty() const { return lines_.empty(); }
  size_t LineCount() const { return lines_.size(); }
  float Width() const { return width_; }    // of the widest line
  float Height() const;                     // of all lines
  // Draws the lines at the cursor, each centred in width when centred; taller than maxHeight, they
  // scroll in a region of that height.
  void Draw(bool centred, float width, float maxHeight) const;

 private:
  void addLine(size_t begin, size_t end);
  void drawLines(bool centred, float width, int first, int last) const;

  std::string shown_;
  struct Line {
    uint32_t begin, end;
  };
  std::vector<Line> lines_;
  float width_ = 0;
};
