// Shared fixture of the date built-in tests: the misc family in a fresh built-in table, the time zone
// (TZ) and the user's locale (LANG, with LC_ALL and LC_TIME unset) pinned for the test and put back
// afterwards, and helpers that make and read dates through the built-ins.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "builtins/eventfns/MiscTestSupport.h"

namespace datetest {

using misctest::Call;
using misctest::Real;
using misctest::Text;

// Three zones: no offset, one east of Greenwich and one west of it; the last two keep daylight saving
// time (Central European and US Eastern rules), given as POSIX rules so that no zone files are needed.
inline constexpr const char* kUtc = "UTC0";
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// The date value of a UTC instant: (seconds since 1970 + 0.5) / 86400 + 25569.
inline double Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return (static_cast<double>(timegm(&fields)) + 0.5) / 86400.0 + 25569.0;
}

class DateTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TZ", "LANG", "LC_ALL", "LC_TIME"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    setenv("LANG", "C.UTF-8", 1);
    SetZone(kUtc);
    Code_Function_Clear();
    InitMiscFunctions();
    misctest::ResetErrors();
    Error_SetDialogHandler(misctest::ignoreErrorDialog);
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    tzset();
    Date_SetClock(nullptr);
    Code_Function_Clear();
    Error_SetDialogHandler(nullptr);
    misctest::ResetErrors();
  }

  static void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  // date_create_datetime of local fields.
  static double Make(double year, double month, double day, double hour = 0, double minute = 0, double second = 0) {
    return Call("date_create_datetime", {Real(year), Real(month), Real(day), Real(hour), Real(minute), Real(second)})
        .real();
  }
  // A one-argument date built-in of a value.
  static double Get(const char* name, double value) { return Call(name, {Real(value)}).real(); }
  // A two-argument date built-in.
  static double Get2(const char* name, double a, double b) { return Call(name, {Real(a), Real(b)}).real(); }
  static std::string Str(const char* name, double value) { return Call(name, {Real(value)}).text(); }

  // The local fields year, month, day, hour, minute, second of a value, as "Y-M-D h:m:s".
  static std::string Fields(double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%.0f-%.0f-%.0f %.0f:%.0f:%.0f", Get("date_get_year", value),
                  Get("date_get_month", value), Get("date_get_day", value), Get("date_get_hour", value),
                  Get("date_get_minute", value), Get("date_get_second", value));
    return text;
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace datetest
