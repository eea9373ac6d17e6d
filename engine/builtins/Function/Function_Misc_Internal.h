// What the files of the misc family share: the built-in implementations that its one table registers,
// the argument readers, the error report, and the calendar and time-zone conversions of the dates.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

// Events, the debug message and the debug overlay.
BUILTIN(F_EventPerform);
BUILTIN(F_EventUser);
BUILTIN(F_EventPerformObject);
BUILTIN(F_EventInherited);
BUILTIN(F_ShowDebugMessage);
BUILTIN(F_ShowDebugOverlay);

// External library functions. The fixed-count defines share one body per argument count.
BUILTIN(F_ExternalDefine);
BUILTIN(F_ExternalCall);
BUILTIN(F_ExternalFree);
BUILTIN(F_ExternalDefine0);
BUILTIN(F_ExternalDefine1);
BUILTIN(F_ExternalDefine2);
BUILTIN(F_ExternalDefine3);
BUILTIN(F_ExternalDefine4);
BUILTIN(F_ExternalDefine5);
BUILTIN(F_ExternalDefine6);
BUILTIN(F_ExternalDefine7);
BUILTIN(F_ExternalDefine8);

// Variables by name.
BUILTIN(F_VariableGlobalExists);
BUILTIN(F_VariableLocalExists);
BUILTIN(F_VariableGlobalGet);
BUILTIN(F_VariableGlobalArrayGet);
BUILTIN(F_VariableGlobalArray2Get);
BUILTIN(F_VariableGlobalSet);
BUILTIN(F_VariableGlobalArraySet);
BUILTIN(F_VariableGlobalArray2Set);
BUILTIN(F_VariableLocalGet);
BUILTIN(F_VariableLocalArrayGet);
BUILTIN(F_VariableLocalArray2Get);
BUILTIN(F_VariableLocalSet);
BUILTIN(F_VariableLocalArraySet);
BUILTIN(F_VariableLocalArray2Set);

// Dates: the current instant, making and checking.
BUILTIN(F_DateCurrentDatetime);
BUILTIN(F_DateCreateDatetime);
BUILTIN(F_DateCreateDate);
BUILTIN(F_DateCreateTime);
BUILTIN(F_DateValidDatetime);
BUILTIN(F_DateValidDate);
BUILTIN(F_DateValidTime);

// Dates: increments, fields, spans, comparisons, parts, text forms and the calendar.
BUILTIN(F_DateIncYear);
BUILTIN(F_DateIncMonth);
BUILTIN(F_DateIncWeek);
BUILTIN(F_DateIncDay);
BUILTIN(F_DateIncHour);
BUILTIN(F_DateIncMinute);
BUILTIN(F_DateIncSecond);
BUILTIN(F_DateGetYear);
BUILTIN(F_DateGetMonth);
BUILTIN(F_DateGetDay);
BUILTIN(F_DateGetHour);
BUILTIN(F_DateGetMinute);
BUILTIN(F_DateGetSecond);
BUILTIN(F_DateGetWeekday);
BUILTIN(F_DateGetWeek);
BUILTIN(F_DateGetDayOfYear);
BUILTIN(F_DateGetHourOfYear);
BUILTIN(F_DateGetMinuteOfYear);
BUILTIN(F_DateGetSecondOfYear);
BUILTIN(F_DateYearSpan);
BUILTIN(F_DateMonthSpan);
BUILTIN(F_DateWeekSpan);
BUILTIN(F_DateDaySpan);
BUILTIN(F_DateHourSpan);
BUILTIN(F_DateMinuteSpan);
BUILTIN(F_DateSecondSpan);
BUILTIN(F_DateCompareDatetime);
BUILTIN(F_DateCompareDate);
BUILTIN(F_DateCompareTime);
BUILTIN(F_DateDateOf);
BUILTIN(F_DateTimeOf);
BUILTIN(F_DateDatetimeString);
BUILTIN(F_DateDateString);
BUILTIN(F_DateTimeString);
BUILTIN(F_DateDaysInMonth);
BUILTIN(F_DateDaysInYear);
BUILTIN(F_DateLeapYear);
BUILTIN(F_DateIsToday);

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
