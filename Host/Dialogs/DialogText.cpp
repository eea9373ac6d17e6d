/*
 * Breaks a text into lines once and then draws those lines each frame. Layout stores the text with
 * unsupported characters boxed and records every line as byte offsets into it, together with the
 * widest line. Height and Draw work from that record, so Layout must run first, with the font that
 * will draw the text. A text taller than the limit goes into a scrolling child where a clipper
 * submits just the visible lines.
 */
#include "Host/Dialogs/DialogText.h"

#include <imgui.h>

#include <algorithm>

#include "Host/Dialogs/DialogChars.h"

namespace {

constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…"

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void DialogText::addLine(size_t begin, size_t end) {
  lines_.push_back(Line{static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
  width_ = std::max(width_, ImGui::CalcTextSize(shown_.data() + begin, shown_.data() + end).x);
}

void DialogText::Layout(std::string_view text, float wrapWidth) {
  lines_.clear();
  width_ = 0;
  if (text.empty()) return;
  // The text shown ends with the cut mark, which the last line shows when the text has too many.
  shown_ = DialogChar_Shown(text.substr(0, std::min<size_t>(text.size(), 0xFFFFFF00u)));
  // Taken before the mark is appended, so the mark is not laid out as part of the text.
  const size_t size = shown_.size();
  shown_ += kCutMark;
  ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  const char* base = shown_.data();
  const std::string_view all(shown_);
  size_t start = 0;
  for (;;) {
    // Without a further newline find gives npos, and the minimum turns that into the end of the
    // text.
    size_t paragraphEnd = std::min(all.find('\n', start), size);
    size_t s = start;
    // Runs at least once, so an empty paragraph still gets its line: "a\n\nb" makes three lines.
    do {
      size_t e = s;
      if (s < paragraphEnd) {
        const char* eol = font->CalcWordWrapPositionA(scale, base + s, base + paragraphEnd, wrapWidth);
        e = std::min(static_cast<size_t>(eol - base), paragraphEnd);
        // Takes one whole character even if it is wider than wrapWidth; otherwise e would stay at
        // s and the loop would not advance.
        if (e <= s) e = std::min(s + DialogChar_Read(all.substr(s)).bytes, paragraphEnd);  // one wide character
        e = s + DialogChar_Cut(all.substr(s, e - s), kLineBytes).size();
      }
      size_t next = e;
      while (next < paragraphEnd && isBlank(shown_[next])) ++next;  // a wrapped line starts at its word
      // On the last line allowed, with text still to come, the mark takes the place of that line.
      if (lines_.size() + 1 == kMaxLines && (next < paragraphEnd || paragraphEnd < size)) {
        addLine(size, size + kCutMark.size());
        return;
      }
      addLine(s, e);
      s = next;
    } while (s < paragraphEnd);
    if (paragraphEnd >= size) return;
    start = paragraphEnd + 1;
  }
}

float DialogText::Height() const { return static_cast<float>(lines_.size()) * ImGui::GetTextLineHeight(); }

void DialogText::drawLines(bool centred, float width, int first, int last) const {
  const float left = ImGui::GetCursorPosX();
  for (int i = first; i < last; ++i) {
    const char* a = shown_.data() + lines_[static_cast<size_t>(i)].begin;
    const char* b = shown_.data() + lines_[static_cast<size_t>(i)].end;
    // The cursor is set for every line, since each new line returns to the window's own start. The
    // maximum keeps a line wider than width from starting left of the others.
    ImGui::SetCursorPosX(centred ? left + std::max(0.0f, (width - ImGui::CalcTextSize(a, b).x) * 0.5f) : left);
    ImGui::TextUnformatted(a, b);
  }
}

void DialogText::Draw(bool centred, float width, float maxHeight) const {
  if (lines_.empty()) return;
  // With no vertical spacing, lines lie exactly one text line height apart, as Height and the
  // clipper assume.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
  const int count = static_cast<int>(lines_.size());
  if (Height() <= maxHeight) {
    drawLines(centred, width, 0, count);
    ImGui::PopStyleVar();
    // Read after the pop, so this is the style's real spacing and not the zero pushed above.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().ItemSpacing.y);  // as after one block of text
    return;
  }
  {
    // The extra width leaves room for the scroll bar beside the text.
    ImGui::BeginChild("text", ImVec2(width + ImGui::GetStyle().ScrollbarSize + 4.0f, maxHeight));
    ImGuiListClipper clipper;
    clipper.Begin(count, ImGui::GetTextLineHeight());
    while (clipper.Step()) drawLines(centred, width, clipper.DisplayStart, clipper.DisplayEnd);
    clipper.End();
    ImGui::EndChild();
  }
  ImGui::PopStyleVar();
}
