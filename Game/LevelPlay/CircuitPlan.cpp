// Reading a circuit document into what a load may build, and the circuit text's two encodings. Nothing
// here touches the running game, so the same code serves the level controller, the tests and the fuzzer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Base/Digest.h"
#include "engine/core/Files/IniFile.h"
#include "Game/LevelPlay/LevelPlay.h"

namespace {

constexpr double kNone = -4;

struct GateName {
  const char* name;
  int32_t object;
};
// The gate objects a circuit may hold (xorgate 22 to dubler 26).
constexpr GateName kGates[] = {{"xorgate", 22}, {"andgate", 23}, {"notgate", 24}, {"orgate", 25}, {"dubler", 26}};

// A key read as ini_read_real reads it (the number its text starts with, or def when the key is
// missing); anything that is not a finite number gives def.
double number(const IniFile& ini, const char* section, const char* key, double def) {
  const char* text = ini.ReadString(section, key, nullptr);
  if (!text) return def;
  double v = std::atof(text);
  return std::isfinite(v) ? v : def;
}

// A gate's coordinate as the load places it: -4 when the key is missing or not a finite number (the
// place of a missing key), else held to the board's span [low, high].
double coordinate(const IniFile& ini, const char* section, const char* key, double low, double high) {
  double v = number(ini, section, key, kNone);
  return v == kNone ? v : std::clamp(v, low, high);
}

// The last whole number a loop "for i = 0 up to and including max" reaches, held to [-1, limit].
int32_t loopEnd(double max, int32_t limit) {
  if (!(max >= 0)) return -1;  // negative or NaN: no pass
  if (!(max <= limit)) return limit;
  return static_cast<int32_t>(std::floor(max + 1e-16));
}

}  // namespace

int32_t CircuitPlan_GateObject(const char* objname) {
  for (const GateName& g : kGates)
    if (objname && std::strcmp(objname, g.name) == 0) return g.object;
  return -1;
}

void CircuitPlan_Read(const char* iniText, CircuitPlan* plan) {
  *plan = CircuitPlan{};
  IniFile* ini = new IniFile(nullptr, false);
  if (ini->OpenFromString(iniText ? iniText : "")) ini->Parse();
  plan->wleft = number(*ini, "MAIN", "cleft", kNone);
  plan->wright = number(*ini, "MAIN", "cright", kNone);
  plan->wjet = number(*ini, "MAIN", "cjet", kNone);
  plan->wup = number(*ini, "MAIN", "cup", kNone);
  plan->wdown = number(*ini, "MAIN", "cdown", kNone);
  plan->tpc = number(*ini, "MAIN", "tpc", -1);
  int32_t lastGate = loopEnd(number(*ini, "MAIN", "maxgid", 0), kCircuitMaxGates);
  plan->maxgid = lastGate < 0 ? 0 : lastGate;
  char section[32];
  for (int32_t i = 0; i <= lastGate; ++i) {
    std::snprintf(section, sizeof section, "GATE%d", i);
    const char* name = ini->ReadString(section, "objname", "none");
    if (std::strcmp(name, "none") == 0) continue;
    CircuitGate gate;
    gate.number = i;
    gate.object = CircuitPlan_GateObject(name);
    if (gate.object < 0) {
      ++plan->refused;
      continue;
    }
    gate.x = coordinate(*ini, section, "x", kCircuitBoardLeft, kCircuitBoardRight);
    gate.y = coordinate(*ini, section, "y", kCircuitBoardTop, kCircuitBoardBottom);
    gate.p1o = number(*ini, section, "p1o", kNone);
    gate.p1w = number(*ini, section, "p1w", kNone);
    gate.p2o = number(*ini, section, "p2o", kNone);
    gate.p2w = number(*ini, section, "p2w", kNone);
    gate.outo = number(*ini, section, "outo", kNone);
    gate.outw = number(*ini, section, "outw", kNone);
    plan->gates.push_back(gate);
  }
  double maxnum = number(*ini, "ON", "maxnum", 0);
  int32_t lastPin = maxnum > 1e-16 ? loopEnd(maxnum, kCircuitMaxPins) : -1;
  plan->maxnum = lastPin < 0 ? 0 : lastPin;
  char key[32];
  for (int32_t i = 0; i <= lastPin; ++i) {
    std::snprintf(key, sizeof key, "ID%d", i);
    if (number(*ini, "ON", key, 0) > 0.5) plan->high.push_back(i);
  }
  delete ini;
}

std::string CircuitText_Encode(const std::string& fileText) {
  // The lines as the text-file reader gives them: up to the first CR or LF, then on past the next LF.
  std::string joined;
  size_t pos = 0;
  while (pos < fileText.size()) {
    size_t end = fileText.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = fileText.size();
    joined.append(fileText, pos, end - pos);
    joined.push_back('\r');
    size_t lf = fileText.find('\n', end);
    pos = lf == std::string::npos ? fileText.size() : lf + 1;
  }
  std::string out(4 * ((joined.size() + 2) / 3) + 1, '\0');
  Base64_Encode(joined.data(), static_cast<int32_t>(joined.size()), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string CircuitText_Decode(const std::string& text) {
  if (text.size() > 0x3FFFFFFF) return std::string();
  int32_t size = static_cast<int32_t>(text.size() / 4 * 3 + 4);
  std::string out(static_cast<size_t>(size), '\0');
  Base64_Decode(text.c_str(), size, out.data(), true);
  out.resize(std::strlen(out.c_str()));
  return out;
}
