// Dates: the conversions between date values, instants and calendar fields (UTC and local time), the
// date clock, and the built-ins that make, check, increment, read, compare and format dates.
#include <climits>
#include <clocale>
#include <cmath>
#include <ctime>

#include "engine/builtins/Function/Function_Misc.h"
#include "engine/builtins/Function/Function_Misc_Internal.h"

static_assert(sizeof(time_t) == 8, "the local-time conversions need a 64-bit time_t");

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// The date value of 1970-01-01 00:00 UTC.
constexpr double kUnixEpochDays = 25569.0;
// A value this close to the 1970 epoch is the instant 0.
constexpr double kEpochSnapDays = 0.0001;
// Values further from day 0 than this (about 2.7 million years) name no instant.
constexpr double kMaxAbsDays = 1e9;

DateClock gClock = nullptr;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days from 1970-01-01 to year-month-day (month 1 to 12, day within the month or beyond it).
constexpr int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}
static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert((daysFromCivil(3001, 1, 1) * kSecondsPerDay - 1) == kDateLastLocalSecond);
static_assert(daysFromCivil(1899, 12, 30) == -25569);

// Year, month and day of a day count from 1970-01-01.
void civilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = yearOfEra + era * 400 + (*month <= 2);
}

bool fitsInt(int64_t x) { return x >= INT_MIN && x <= INT_MAX; }

// True for a real argument holding a whole number.
bool isWholeReal(const SValue& arg) {
  if (Value_Kind(&arg) != KIND_REAL) return false;
  double x = arg.value.real;
  return std::isfinite(x) && x == std::floor(x);
}

bool isLeapYearReal(double year) {
  return (std::fmod(year, 4.0) == 0.0 && std::fmod(year, 100.0) != 0.0) || std::fmod(year, 400.0) == 0.0;
}

bool validDate(double year, double month, double day) {
  if (year < 0.0 || month < 1.0 || month > 12.0 || day < 1.0) return false;
  static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t m = static_cast<int32_t>(month);
  int32_t length = kLengths[m - 1] + (m == 2 && isLeapYearReal(year) ? 1 : 0);
  return day <= length;
}

bool validTime(double hour, double minute, double second) {
  return hour >= 0.0 && hour <= 23.0 && minute >= 0.0 && minute <= 59.0 && second >= 0.0 && second <= 59.0;
}

// True when there are exactly count arguments, all reals with whole values.
bool wholeReals(int32_t argc, const SValue* args, int32_t count) {
  if (argc != count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!isWholeReal(args[i])) return false;
  return true;
}

// The date value of local fields.
void setLocal(SValue& result, const SDateFields& fields) {
  Value_SetReal(&result, Date_FromUnixSeconds(Date_LocalSeconds(fields)));
}

// Which UTC field an increment changes.
enum class Unit { Year, Month, Week, Day, Hour, Minute, Second };

// (date, amount): the amount rounded (truncated for days) is added to one UTC field, and the fields are
// carried over into a new date. A value that names no instant is given back unchanged.
void increment(SValue& result, int32_t argc, const SValue* args, Unit unit) {
  if (argc < 2) return;
  double value = Misc_ArgReal(args[0]);
  int64_t seconds = 0;
  if (!Date_ToUnixSeconds(value, &seconds)) {
    Value_SetReal(&result, value);
    return;
  }
  int64_t amount = unit == Unit::Day ? Misc_ArgTrunc(args[1]) : Misc_ArgRound(args[1]);
  SDateFields f = Date_UtcFields(seconds);
  switch (unit) {
    case Unit::Year:
      f.year += amount;
      break;
    case Unit::Month:
      f.month += amount;
      break;
    case Unit::Week:
      f.day += 7 * amount;
      break;
    case Unit::Day:
      f.day += amount;
      break;
    case Unit::Hour:
      f.hour += amount;
      break;
    case Unit::Minute:
      f.minute += amount;
      break;
    case Unit::Second:
      f.second += amount;
      break;
  }
  Value_SetReal(&result, Date_FromUnixSeconds(Date_UtcSeconds(f)));
}

// The local fields of a date argument; false when the value names no instant.
bool localOf(int32_t argc, const SValue* args, SDateFields* fields) {
  int64_t seconds = 0;
  if (argc < 1 || !Date_ToUnixSeconds(Misc_ArgReal(args[0]), &seconds)) return false;
  Date_LocalFields(seconds, fields);
  return true;
}

// Seconds from January 1, 00:00:00 of the fields' year to the fields.
int64_t secondsOfYear(const SDateFields& f) {
  int64_t days = 0;
  for (int64_t m = 1; m < f.month; ++m) days += Date_DaysInMonth(f.year, m);
  return ((days + f.day) * 24 - 24 + f.hour) * 3600 + f.minute * 60 + f.second;
}

// Which local field a reading built-in gives.
enum class Part {
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  Weekday,
  Week,
  DayOfYear,
  HourOfYear,
  MinuteOfYear,
  SecondOfYear
};

int64_t partOf(const SDateFields& f, Part part) {
  switch (part) {
    case Part::Year:
      return f.year;
    case Part::Month:
      return f.month;
    case Part::Day:
      return f.day;
    case Part::Hour:
      return f.hour;
    case Part::Minute:
      return f.minute;
    case Part::Second:
      return f.second;
    case Part::Weekday:
      return f.weekday;
    case Part::Week:
      return secondsOfYear(f) / 86400 / 7;
    case Part::DayOfYear:
      return (secondsOfYear(f) + 86400) / 86400;
    case Part::HourOfYear:
      return secondsOfYear(f) / 3600;
    case Part::MinuteOfYear:
      return secondsOfYear(f) / 60;
    case Part::SecondOfYear:
      return secondsOfYear(f);
  }
  return 0;
}

// A reading built-in: the part of the date's local fields; real 0 for a value that names no instant.
void getPart(SValue& result, int32_t argc, const SValue* args, Part part) {
  SDateFields f{};
  if (localOf(argc, args, &f)) Value_SetReal(&result, static_cast<double>(partOf(f, part)));
}

// abs(d1 - d2) times factor.
void span(SValue& result, int32_t argc, const SValue* args, double factor) {
  if (argc < 2) return;
  Value_SetReal(&result, std::fabs(Misc_ArgReal(args[0]) - Misc_ArgReal(args[1])) * factor);
}

double compare(double a, double b) { return a == b ? 0.0 : (a > b ? 1.0 : -1.0); }

double fractionOf(double x) {
  double whole = 0.0;
  return std::modf(x, &whole);
}

// The local time formatted with strftime in the user's locale (the locale the environment names, "C"
// when it names none that exists); "invalid time" outside the local conversions' range. The process's
// own locale is never changed.
void format(SValue& result, int32_t argc, const SValue* args, const char* pattern) {
  int64_t seconds = 0;
  SDateFields unused{};
  if (argc < 1 || !Date_ToUnixSeconds(Misc_ArgReal(args[0]), &seconds) || !Date_LocalFields(seconds, &unused)) {
    Misc_SetText(result, "invalid time");
    return;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&t, &local);
  locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (!user) user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char text[256] = "";
  if (user) {
    if (strftime_l(text, sizeof text, pattern, &local, user) == 0) text[0] = '\0';
    freelocale(user);
  }
  Misc_SetText(result, text);
}

}  // namespace

DateClock Date_SetClock(DateClock clock) {
  DateClock previous = gClock;
  gClock = clock;
  return previous;
}

int64_t Date_Now() { return gClock ? gClock() : static_cast<int64_t>(std::time(nullptr)); }

double Date_FromUnixSeconds(int64_t seconds) {
  return (static_cast<double>(seconds) + 0.5) / static_cast<double>(kSecondsPerDay) + kUnixEpochDays;
}

bool Date_ToUnixSeconds(double value, int64_t* seconds) {
  if (!std::isfinite(value) || std::fabs(value) > kMaxAbsDays) return false;
  if (std::fabs(value - kUnixEpochDays) < kEpochSnapDays) {
    *seconds = 0;
    return true;
  }
  *seconds = static_cast<int64_t>(std::floor((value - kUnixEpochDays) * static_cast<double>(kSecondsPerDay)));
  return true;
}

int32_t Date_DaysInMonth(int64_t year, int64_t month) {
  static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int64_t m = floorMod(month - 1, 12);
  return kLengths[m] + (m == 1 && Date_IsLeapYear(year) ? 1 : 0);
}

SDateFields Date_UtcFields(int64_t seconds) {
  SDateFields f{};
  int64_t days = floorDiv(seconds, kSecondsPerDay);
  int64_t rest = seconds - days * kSecondsPerDay;
  civilFromDays(days, &f.year, &f.month, &f.day);
  f.hour = rest / 3600;
  f.minute = rest / 60 % 60;
  f.second = rest % 60;
  f.weekday = static_cast<int32_t>(floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  return f;
}

int64_t Date_UtcSeconds(const SDateFields& fields) {
  int64_t year = fields.year + floorDiv(fields.month - 1, 12);
  int64_t month = floorMod(fields.month - 1, 12) + 1;
  int64_t days = daysFromCivil(year, month, 1) + fields.day - 1;
  return days * kSecondsPerDay + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

bool Date_LocalFields(int64_t seconds, SDateFields* fields) {
  if (seconds >= 0 && seconds <= kDateLastLocalSecond) {
    tzset();
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local)) {
      *fields = SDateFields{local.tm_year + 1900LL, local.tm_mon + 1LL, local.tm_mday, local.tm_hour,
                            local.tm_min,           local.tm_sec,       local.tm_wday};
      return true;
    }
  }
  *fields = Date_UtcFields(seconds);
  return false;
}

int64_t Date_LocalSeconds(const SDateFields& fields) {
  int64_t year = fields.year - 1900;
  int64_t month = fields.month - 1;
  if (fitsInt(year) && fitsInt(month) && fitsInt(fields.day) && fitsInt(fields.hour) && fitsInt(fields.minute) &&
      fitsInt(fields.second)) {
    struct tm local {};
    local.tm_year = static_cast<int>(year);
    local.tm_mon = static_cast<int>(month);
    local.tm_mday = static_cast<int>(fields.day);
    local.tm_hour = static_cast<int>(fields.hour);
    local.tm_min = static_cast<int>(fields.minute);
    local.tm_sec = static_cast<int>(fields.second);
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    if (t >= 0 && t <= kDateLastLocalSecond) return static_cast<int64_t>(t);
  }
  return Date_UtcSeconds(fields);
}

BUILTIN(F_DateCurrentDatetime) { Value_SetReal(&result, Date_FromUnixSeconds(Date_Now())); }

// (year, month, day, hour, minute, second): the year rounded and at least 1900, the rest truncated.
BUILTIN(F_DateCreateDatetime) {
  if (argc < 6) return;
  int64_t year = Misc_ArgRound(args[0]);
  if (year < 1900) year = 1900;
  setLocal(result, SDateFields{year, Misc_ArgTrunc(args[1]), Misc_ArgTrunc(args[2]), Misc_ArgTrunc(args[3]),
                               Misc_ArgTrunc(args[4]), Misc_ArgTrunc(args[5]), 0});
}

BUILTIN(F_DateCreateDate) {
  if (argc < 3) return;
  setLocal(result, SDateFields{Misc_ArgRound(args[0]), Misc_ArgRound(args[1]), Misc_ArgRound(args[2]), 0, 0, 0, 0});
}

// The time on December 31, 1899. That day lies before the local conversions' range, so the value is
// 1 + the time of day as a fraction of a day (UTC): date_time_of gives the time back, and the reading
// built-ins give the hour, minute and second.
BUILTIN(F_DateCreateTime) {
  if (argc < 3) return;
  setLocal(result, SDateFields{1900, 1, 0, Misc_ArgRound(args[0]), Misc_ArgRound(args[1]), Misc_ArgRound(args[2]), 0});
}

BUILTIN(F_DateValidDatetime) {
  bool valid = wholeReals(argc, args, 6) && validDate(args[0].value.real, args[1].value.real, args[2].value.real) &&
               validTime(args[3].value.real, args[4].value.real, args[5].value.real);
  Value_SetReal(&result, valid ? 1.0 : 0.0);
}

BUILTIN(F_DateValidDate) {
  bool valid = wholeReals(argc, args, 3) && validDate(args[0].value.real, args[1].value.real, args[2].value.real);
  Value_SetReal(&result, valid ? 1.0 : 0.0);
}

BUILTIN(F_DateValidTime) {
  bool valid = wholeReals(argc, args, 3) && validTime(args[0].value.real, args[1].value.real, args[2].value.real);
  Value_SetReal(&result, valid ? 1.0 : 0.0);
}

BUILTIN(F_DateIncYear) { increment(result, argc, args, Unit::Year); }
BUILTIN(F_DateIncMonth) { increment(result, argc, args, Unit::Month); }
BUILTIN(F_DateIncWeek) { increment(result, argc, args, Unit::Week); }
BUILTIN(F_DateIncDay) { increment(result, argc, args, Unit::Day); }
BUILTIN(F_DateIncHour) { increment(result, argc, args, Unit::Hour); }
BUILTIN(F_DateIncMinute) { increment(result, argc, args, Unit::Minute); }
BUILTIN(F_DateIncSecond) { increment(result, argc, args, Unit::Second); }

BUILTIN(F_DateGetYear) { getPart(result, argc, args, Part::Year); }
BUILTIN(F_DateGetMonth) { getPart(result, argc, args, Part::Month); }
BUILTIN(F_DateGetDay) { getPart(result, argc, args, Part::Day); }
BUILTIN(F_DateGetHour) { getPart(result, argc, args, Part::Hour); }
BUILTIN(F_DateGetMinute) { getPart(result, argc, args, Part::Minute); }
BUILTIN(F_DateGetSecond) { getPart(result, argc, args, Part::Second); }
BUILTIN(F_DateGetWeekday) { getPart(result, argc, args, Part::Weekday); }
BUILTIN(F_DateGetWeek) { getPart(result, argc, args, Part::Week); }
BUILTIN(F_DateGetDayOfYear) { getPart(result, argc, args, Part::DayOfYear); }
BUILTIN(F_DateGetHourOfYear) { getPart(result, argc, args, Part::HourOfYear); }
BUILTIN(F_DateGetMinuteOfYear) { getPart(result, argc, args, Part::MinuteOfYear); }
BUILTIN(F_DateGetSecondOfYear) { getPart(result, argc, args, Part::SecondOfYear); }

BUILTIN(F_DateYearSpan) { span(result, argc, args, 0.0027378507871321013); }
BUILTIN(F_DateMonthSpan) { span(result, argc, args, 0.03285420944558522); }
BUILTIN(F_DateWeekSpan) { span(result, argc, args, 0.14285714285714285); }
BUILTIN(F_DateDaySpan) { span(result, argc, args, 1.0); }
BUILTIN(F_DateHourSpan) { span(result, argc, args, 24.0); }
BUILTIN(F_DateMinuteSpan) { span(result, argc, args, 1440.0); }
BUILTIN(F_DateSecondSpan) { span(result, argc, args, 86400.0); }

BUILTIN(F_DateCompareDatetime) {
  if (argc < 2) return;
  Value_SetReal(&result, compare(Misc_ArgReal(args[0]), Misc_ArgReal(args[1])));
}

BUILTIN(F_DateCompareDate) {
  if (argc < 2) return;
  Value_SetReal(&result, compare(std::trunc(Misc_ArgReal(args[0])), std::trunc(Misc_ArgReal(args[1]))));
}

BUILTIN(F_DateCompareTime) {
  if (argc < 2) return;
  Value_SetReal(&result, compare(fractionOf(Misc_ArgReal(args[0])), fractionOf(Misc_ArgReal(args[1]))));
}

BUILTIN(F_DateDateOf) {
  if (argc < 1) return;
  Value_SetReal(&result, std::trunc(Misc_ArgReal(args[0])));
}

BUILTIN(F_DateTimeOf) {
  if (argc < 1) return;
  Value_SetReal(&result, fractionOf(Misc_ArgReal(args[0])));
}

BUILTIN(F_DateDatetimeString) { format(result, argc, args, "%c"); }
BUILTIN(F_DateDateString) { format(result, argc, args, "%x"); }
BUILTIN(F_DateTimeString) { format(result, argc, args, "%X"); }

BUILTIN(F_DateDaysInMonth) {
  SDateFields f{};
  if (localOf(argc, args, &f)) Value_SetReal(&result, Date_DaysInMonth(f.year, f.month));
}

BUILTIN(F_DateDaysInYear) {
  SDateFields f{};
  if (localOf(argc, args, &f)) Value_SetReal(&result, Date_IsLeapYear(f.year) ? 366.0 : 365.0);
}

BUILTIN(F_DateLeapYear) {
  SDateFields f{};
  if (localOf(argc, args, &f)) Value_SetReal(&result, Date_IsLeapYear(f.year) ? 1.0 : 0.0);
}

BUILTIN(F_DateIsToday) {
  SDateFields date{};
  if (!localOf(argc, args, &date)) return;
  SDateFields today{};
  Date_LocalFields(Date_Now(), &today);
  bool same = date.year == today.year && date.month == today.month && date.day == today.day;
  Value_SetReal(&result, same ? 1.0 : 0.0);
}
