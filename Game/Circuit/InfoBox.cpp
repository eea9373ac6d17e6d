// The gate information boxes: the tools' names and descriptions, the painters of one truth-table entry
// (a bolt on every pin, lit when high, an arrow along each wire in the signal's colour, the gate's
// symbol), the large box the tool bar opens (title, description, the whole truth table as a column) and
// the small box (the table as a row). Both boxes stand at fixed room positions and show fixed signals.
#include <utility>

#include "Game/Circuit/Circuit_Internal.h"

using namespace circuit;
using gm::Argument;

namespace {

const gm::BuiltIn draw_arrow{"draw_arrow"};
const gm::BuiltIn draw_line{"draw_line"};
const gm::BuiltIn floor_{"floor"};

constexpr double s_dubler = 2;
constexpr double si_andgate = 15;
constexpr double si_orgate = 16;
constexpr double si_notgate = 17;
constexpr double si_xorgate = 18;
constexpr double s_moln = 80;
constexpr double font0 = 0;
constexpr double font2 = 3;
constexpr double kArrowHead = 9;

// The colour of a signal's arrow: the two-entry list, low then high.
double signalColour(const Val& signal) {
  const double colours[2] = {c_teal, c_aqua};
  return colours[signal.Int() == 1 ? 1 : 0];
}

// One pin of an entry: its bolt, then the arrow along its wire in the signal's colour.
void pin(CInstance* self, CInstance* other, const Val& signal, const Val& bx, const Val& by, const Val& ax1,
         const Val& ay1, const Val& ax2, const Val& ay2) {
  draw_sprite(self, other, {s_moln, signal, bx, by});
  draw_set_color(self, other, {signalColour(signal)});
  draw_arrow(self, other, {ax1, ay1, ax2, ay2, kArrowHead});
}

struct Entry {
  double a, b, out;
};

// The truth table of the tool at index (chosen by the object in the tool bar's list) painted with entry
// k's centre at place(k); after(k) runs after each entry.
template <class Place, class After>
void truthTable(CInstance* self, CInstance* other, const Val& index, Place place, After after) {
  Val object = gm::GetOf(obj::nord, V::o, index.Int());
  auto twoInputs = [&](double symbol, const Entry (&rows)[4]) {
    for (int32_t k = 0; k < 4; ++k) {
      auto [x, y] = place(k);
      gm::CallScript(ksc_Script_DMoln, self, other, {x, y, rows[k].a, rows[k].b, rows[k].out, symbol});
      after(k);
    }
  };
  if (gm::Eq(object, obj::andgate)) {
    twoInputs(si_andgate, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}});
  } else if (gm::Eq(object, obj::orgate)) {
    twoInputs(si_orgate, {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}});
  } else if (gm::Eq(object, obj::xorgate)) {
    twoInputs(si_xorgate, {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}});
  } else if (gm::Eq(object, obj::notgate)) {
    for (int32_t k = 0; k < 2; ++k) {
      auto [x, y] = place(k);
      gm::CallScript(ksc_Script_UMoln, self, other, {x, y, k, 1 - k});
      after(k);
    }
  } else if (gm::Eq(object, obj::dubler)) {
    for (int32_t k = 0; k < 2; ++k) {
      auto [x, y] = place(k);
      gm::CallScript(ksc_Script_DUMoln, self, other, {x, y, k, k, k});
      after(k);
    }
  }
}

}  // namespace

SValue* ksc_Script_stringGate(CInstance*, CInstance*, SValue* result, int, SValue** args) {
  switch (Argument(args, 0).Int()) {
    case 0: return ret(result, "A HIGH output results only if both the inputs#to the AND gate are HIGH.");
    case 1: return ret(result, "A HIGH output results if one or both the inputs#to the OR gate are HIGH.");
    case 2: return ret(result, "Output is opposite of the input.");
    case 3: return ret(result, "A HIGH output results if one, and only one,#of the inputs to the XOR gate is HIGH.");
    case 4: return ret(result, "Use this to split signal.");
    default: return result;
  }
}

SValue* ksc_Script_nameGate(CInstance*, CInstance*, SValue* result, int, SValue** args) {
  switch (Argument(args, 0).Int()) {
    case 0: return ret(result, "AND");
    case 1: return ret(result, "OR");
    case 2: return ret(result, "NOT");
    case 3: return ret(result, "XOR");
    case 4: return ret(result, "-<");
    case 5: return ret(result, "remove tool");
    default: return result;
  }
}

SValue* ksc_Script_DMoln(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val x = Argument(args, 0), y = Argument(args, 1);
  Val upper = Argument(args, 2), lower = Argument(args, 3), out = Argument(args, 4);
  pin(self, other, upper, x - Val(62), y - Val(9), x - Val(53), y - Val(9), x - Val(24), y - Val(9));
  pin(self, other, lower, x - Val(62), y + Val(11), x - Val(53), y + Val(11), x - Val(24), y + Val(11));
  pin(self, other, out, x + Val(62), y, x + Val(24), y, x + Val(51), y);
  draw_sprite(self, other, {Argument(args, 5), out, x, y});
  return result;
}

SValue* ksc_Script_UMoln(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val x = Argument(args, 0), y = Argument(args, 1), in = Argument(args, 2), out = Argument(args, 3);
  pin(self, other, in, x - Val(62), y, x - Val(53), y, x - Val(24), y);
  pin(self, other, out, x + Val(62), y, x + Val(22), y, x + Val(51), y);
  draw_sprite(self, other, {si_notgate, out, x, y});
  return result;
}

SValue* ksc_Script_DUMoln(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  Val x = Argument(args, 0), y = Argument(args, 1);
  Val lower = Argument(args, 2), upper = Argument(args, 3), in = Argument(args, 4);
  pin(self, other, lower, x + Val(41), y + Val(17), x + Val(15), y + Val(17), x + Val(32), y + Val(17));
  pin(self, other, upper, x + Val(41), y - Val(15), x + Val(15), y - Val(15), x + Val(32), y - Val(15));
  pin(self, other, in, x - Val(45), y, x - Val(37), y, x - Val(17), y);
  draw_sprite(self, other, {s_dubler, 0, x, y});
  return result;
}

// The large box: title, description and the truth table as a column. The remove tool (index 5) has
// neither a description nor a table: its box shows its name alone.
SValue* ksc_Script_InfoBig(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  constexpr double left = 3072, top = 2068, right = 3496, bottom = 2400;
  Val index = Argument(args, 0);
  draw_set_color(self, other, {c_black});
  draw_rectangle(self, other, {left, top, right, bottom, 0});
  draw_set_color(self, other, {c_white});
  draw_rectangle(self, other, {left, top, right, bottom, 1});
  Val description = gm::CallScript(ksc_Script_stringGate, self, other, {index});
  draw_set_font(self, other, {font2});
  draw_set_halign(self, other, {1});
  Val name = gm::CallScript(ksc_Script_nameGate, self, other, {index});
  int32_t tool = index.Int();
  Val title = tool == 4 || tool == 5 ? name : name + Val(" GATE");
  Val cx = Val(left) + floor_(self, other, {Val((right - left) / 2)});
  draw_text(self, other, {cx, top + 12, title});
  draw_set_font(self, other, {font0});
  if (description.IsString()) draw_text(self, other, {cx, top + 40, description});
  draw_set_halign(self, other, {0});
  truthTable(
      self, other, index, [&](int32_t k) { return std::pair<Val, Val>(left + 120, top + 115 + 60 * k); },
      [](int32_t) {});
  return result;
}

// The small box: the truth table as a row of cells 120 pixels wide with lines between them. Nothing in
// the game calls it.
SValue* ksc_Script_Info(CInstance* self, CInstance* other, SValue* result, int, SValue** args) {
  constexpr double left = 3016, top = 2065, right = 3496, bottom = 2120;
  Val index = Argument(args, 0);
  draw_set_color(self, other, {c_black});
  draw_rectangle(self, other, {left, top, right, bottom, 0});
  draw_set_color(self, other, {c_white});
  draw_rectangle(self, other, {left, top, right, bottom, 1});
  if (gm::Gt(gm::Get(self, V::tick), 132)) gm::Set(self, V::tick, 0);
  truthTable(
      self, other, index, [&](int32_t k) { return std::pair<Val, Val>(left + 60 + 120 * k, top + 27); },
      [&](int32_t k) {
        double lineX = left + 120 * (k + 1);
        if (lineX == right) return;
        draw_set_color(self, other, {c_white});
        draw_line(self, other, {lineX, top, lineX, bottom});
      });
  return result;
}
