// A small native library that the extension tests load from their game folder: functions of reals and
// texts with 0 to 16 arguments, text results (one of them none), and counters that show whether and how
// often it was called.
#include <cstring>
#include <string>

namespace {
int gCalls = 0;
int gInits = 0;
int gFinals = 0;
std::string gText;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) double tl_answer() {
  ++gCalls;
  return 42.0;
}

__attribute__((visibility("default"))) double tl_add(double a, double b) {
  ++gCalls;
  return a + b;
}

// Each argument weighted by its position, so that the order shows.
__attribute__((visibility("default"))) double tl_sum16(double a1, double a2, double a3, double a4, double a5, double a6,
                                                        double a7, double a8, double a9, double a10, double a11,
                                                        double a12, double a13, double a14, double a15, double a16) {
  ++gCalls;
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 + 11 * a11 + 12 * a12 +
         13 * a13 + 14 * a14 + 15 * a15 + 16 * a16;
}

__attribute__((visibility("default"))) double tl_sum5(double a1, double a2, double a3, double a4, double a5) {
  ++gCalls;
  return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5;
}

__attribute__((visibility("default"))) const char* tl_greet(const char* who) {
  ++gCalls;
  gText = std::string("hello, ") + (who ? who : "(null)");
  return gText.c_str();
}

__attribute__((visibility("default"))) const char* tl_nothing() {
  ++gCalls;
  return nullptr;
}

__attribute__((visibility("default"))) double tl_mix(const char* a, double x, const char* b, double y) {
  ++gCalls;
  return static_cast<double>(std::strlen(a)) + 10 * x + 100 * static_cast<double>(std::strlen(b)) + 1000 * y;
}

__attribute__((visibility("default"))) const char* tl_join(const char* a, const char* b, const char* c, const char* d) {
  ++gCalls;
  gText = std::string(a) + "|" + b + "|" + c + "|" + d;
  return gText.c_str();
}

__attribute__((visibility("default"))) double tl_calls() { return gCalls; }

__attribute__((visibility("default"))) double tl_init() {
  ++gInits;
  return 1.0;
}

__attribute__((visibility("default"))) double tl_final() {
  ++gFinals;
  return 1.0;
}

__attribute__((visibility("default"))) double tl_initcount() { return gInits; }
__attribute__((visibility("default"))) double tl_finalcount() { return gFinals; }
}
