// What the files of the misc family share: the built-in implementations that its one table registers,
// the argument readers, the error report, and the calendar and time-zone conversions of the dates.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

// Declares (and in the family's files defines) a built-in with the common signature.
#define MISC_BUILTIN(name)                                                                                        \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

// Events, the debug message and the debug overlay.
MISC_BUILTIN(F_EventPerform);
MISC_BUILTIN(F_EventUser);
MISC_BUILTIN(F_EventPerformObject);
MISC_BUILTIN(F_EventInherited);
MISC_BUILTIN(F_ShowDebugMessage);
MISC_BUILTIN(F_ShowDebugOverlay);

// External library functions. The fixed-count defines share one body per argument count.
MISC_BUILTIN(F_ExternalDefine);
MISC_BUILTIN(F_ExternalCall);
MISC_BUILTIN(F_ExternalFree);
MISC_BUILTIN(F_ExternalDefine0);
MISC_BUILTIN(F_ExternalDefine1);
MISC_BUILTIN(F_ExternalDefine2);
MISC_BUILTIN(F_ExternalDefine3);
MISC_BUILTIN(F_ExternalDefine4);
MISC_BUILTIN(F_ExternalDefine5);
MISC_BUILTIN(F_ExternalDefine6);
MISC_BUILTIN(F_ExternalDefine7);
MISC_BUILTIN(F_ExternalDefine8);

// Variables by name.
MISC_BUILTIN(F_VariableGlobalExists);
MISC_BUILTIN(F_VariableLocalExists);
MISC_BUILTIN(F_VariableGlobalGet);
MISC_BUILTIN(F_VariableGlobalArrayGet);
MISC_BUILTIN(F_VariableGlobalArray2Get);
MISC_BUILTIN(F_VariableGlobalSet);
MISC_BUILTIN(F_VariableGlobalArraySet);
MISC_BUILTIN(F_VariableGlobalArray2Set);
MISC_BUILTIN(F_VariableLocalGet);
MISC_BUILTIN(F_VariableLocalArrayGet);
MISC_BUILTIN(F_VariableLocalArray2Get);
MISC_BUILTIN(F_VariableLocalSet);
MISC_BUILTIN(F_VariableLocalArraySet);
MISC_BUILTIN(F_VariableLocalArray2Set);

// Dates: the current instant, making and checking.
MISC_BUILTIN(F_DateCurrentDatetime);
MISC_BUILTIN(F_DateCreateDatetime);
MISC_BUILTIN(F_DateCreateDate);
MISC_BUILTIN(F_DateCreateTime);
MISC_BUILTIN(F_DateValidDatetime);
MISC_BUILTIN(F_DateValidDate);
MISC_BUILTIN(F_DateValidTime);

// Dates: increments, fields, spans, comparisons, parts, text forms and the calendar.
MISC_BUILTIN(F_DateIncYear);
MISC_BUILTIN(F_DateIncMonth);
MISC_BUILTIN(F_DateIncWeek);
MISC_BUILTIN(F_DateIncDay);
MISC_BUILTIN(F_DateIncHour);
MISC_BUILTIN(F_DateIncMinute);
MISC_BUILTIN(F_DateIncSecond);
MISC_BUILTIN(F_DateGetYear);
MISC_BUILTIN(F_DateGetMonth);
MISC_BUILTIN(F_DateGetDay);
MISC_BUILTIN(F_DateGetHour);
MISC_BUILTIN(F_DateGetMinute);
MISC_BUILTIN(F_DateGetSecond);
MISC_BUILTIN(F_DateGetWeekday);
MISC_BUILTIN(F_DateGetWeek);
MISC_BUILTIN(F_DateGetDayOfYear);
MISC_BUILTIN(F_DateGetHourOfYear);
MISC_BUILTIN(F_DateGetMinuteOfYear);
MISC_BUILTIN(F_DateGetSecondOfYear);
MISC_BUILTIN(F_DateYearSpan);
MISC_BUILTIN(F_DateMonthSpan);
MISC_BUILTIN(F_DateWeekSpan);
MISC_BUILTIN(F_DateDaySpan);
MISC_BUILTIN(F_DateHourSpan);
MISC_BUILTIN(F_DateMinuteSpan);
MISC_BUILTIN(F_DateSecondSpan);
MISC_BUILTIN(F_DateCompareDatetime);
MISC_BUILTIN(F_DateCompareDate);
MISC_BUILTIN(F_DateCompareTime);
MISC_BUILTIN(F_DateDateOf);
MISC_BUILTIN(F_DateTimeOf);
MISC_BUILTIN(F_DateDatetimeString);
MISC_BUILTIN(F_DateDateString);
MISC_BUILTIN(F_DateTimeString);
MISC_BUILTIN(F_DateDaysInMonth);
MISC_BUILTIN(F_DateDaysInYear);
MISC_BUILTIN(F_DateLeapYear);
MISC_BUILTIN(F_DateIsToday);

// A numeric argument as a real: a real its payload, a 32- or 64-bit integer its value, anything else 0.
double Misc_ArgReal(const SValue& arg);
// A numeric argument rounded to the nearest integer, halves to even (out of range: the lowest integer).
int32_t Misc_ArgRound(const SValue& arg);
// A numeric argument truncated toward zero (out of range: the lowest integer).
int32_t Misc_ArgTrunc(const SValue& arg);
// The text of a string argument, "" for a string without text; null for any other kind.
const char* Misc_ArgText(const SValue& arg);
// Reports a non-fatal run-time error.
void Misc_Report(const char* message);
// Sets the result to a new tracked copy of text.
void Misc_SetText(SValue& result, const char* text);

// Calendar fields: month 1 to 12, day of the month from 1, weekday 0 Sunday to 6 Saturday. Fields that
// are made into an instant may lie outside their ranges and carry over.
struct SDateFields {
  int64_t year;
  int64_t month;
  int64_t day;
  int64_t hour;
  int64_t minute;
  int64_t second;
  int32_t weekday;
};

// The last instant the local-time conversions accept: 3000-12-31 23:59:59 UTC.
inline constexpr int64_t kDateLastLocalSecond = 32535215999;

inline bool Date_IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// The length of month (1 to 12) of year.
int32_t Date_DaysInMonth(int64_t year, int64_t month);
// The UTC fields of an instant.
SDateFields Date_UtcFields(int64_t seconds);
// The instant of UTC fields, carrying over fields outside their ranges (the weekday is not read).
int64_t Date_UtcSeconds(const SDateFields& fields);
// The local fields of an instant; outside the local conversions' range the UTC fields, and false.
bool Date_LocalFields(int64_t seconds, SDateFields* fields);
// The instant of local fields, daylight saving decided by the time zone's rules; fields outside their
// ranges carry over. A result outside the local conversions' range is made from the fields as UTC.
int64_t Date_LocalSeconds(const SDateFields& fields);
// The current instant of the date clock.
int64_t Date_Now();
