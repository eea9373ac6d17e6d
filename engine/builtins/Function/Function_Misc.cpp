// The misc family's table and registration, its shared argument readers, events performed from scripts,
// the debug message and the debug overlay switch.
#include "engine/builtins/Function/Function_Misc.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/Base/Console.h"
#include "engine/core/Base/Convert.h"
#include "engine/core/Base/RunSettings.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Misc_Internal.h"
#include "engine/builtins/Function/Function_Platform.h"
#include "engine/run/FrameLoop/Run_Events.h"
#include "engine/core/Platform/MemoryManager.h"

namespace {

// One row ties a script name to its body. Several names may share a body: external_call0 to
// external_call8 all run F_ExternalCall and differ only in argc, and the three date_current_ names
// all run F_DateCurrentDatetime.
struct MiscEntry {
  const char* name;
  BuiltInFunction fn;
  // The count covers everything the script passes: external_call2 has 3 (the id and two
  // arguments), external_define3 has 6 (dll, name, three types, result type). The value -1 stands
  // on the two rows whose argument count varies, so their bodies check argc themselves.
  int32_t argc;
  bool externalCall;  // left out while the platform flag is set
};

// The family's table in registration order: events, external calls, the debug message and variables,
// then dates.
constexpr MiscEntry kMiscTable[] = {
    {"event_perform", F_EventPerform, 2, false},
    {"event_user", F_EventUser, 1, false},
    {"event_perform_object", F_EventPerformObject, 3, false},
    {"event_inherited", F_EventInherited, 0, false},
    {"external_define", F_ExternalDefine, -1, true},
    {"external_call", F_ExternalCall, -1, true},
    {"external_free", F_ExternalFree, 1, true},
    {"external_define0", F_ExternalDefine0, 3, true},
    {"external_define1", F_ExternalDefine1, 4, true},
    {"external_define2", F_ExternalDefine2, 5, true},
    {"external_define3", F_ExternalDefine3, 6, true},
    {"external_define4", F_ExternalDefine4, 7, true},
    {"external_define5", F_ExternalDefine5, 3, true},
    {"external_define6", F_ExternalDefine6, 3, true},
    {"external_define7", F_ExternalDefine7, 3, true},
    {"external_define8", F_ExternalDefine8, 3, true},
    {"external_call0", F_ExternalCall, 1, true},
    {"external_call1", F_ExternalCall, 2, true},
    {"external_call2", F_ExternalCall, 3, true},
    {"external_call3", F_ExternalCall, 4, true},
    {"external_call4", F_ExternalCall, 5, true},
    {"external_call5", F_ExternalCall, 6, true},
    {"external_call6", F_ExternalCall, 7, true},
    {"external_call7", F_ExternalCall, 8, true},
    {"external_call8", F_ExternalCall, 9, true},
    {"show_debug_message", F_ShowDebugMessage, 1, false},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, false},
    {"variable_global_exists", F_VariableGlobalExists, 1, false},
    {"variable_local_exists", F_VariableLocalExists, 1, false},
    {"variable_global_get", F_VariableGlobalGet, 1, false},
    {"variable_global_array_get", F_VariableGlobalArrayGet, 2, false},
    {"variable_global_array2_get", F_VariableGlobalArray2Get, 3, false},
    {"variable_global_set", F_VariableGlobalSet, 2, false},
    {"variable_global_array_set", F_VariableGlobalArraySet, 3, false},
    {"variable_global_array2_set", F_VariableGlobalArray2Set, 4, false},
    {"variable_local_get", F_VariableLocalGet, 1, false},
    {"variable_local_array_get", F_VariableLocalArrayGet, 2, false},
    {"variable_local_array2_get", F_VariableLocalArray2Get, 3, false},
    {"variable_local_set", F_VariableLocalSet, 2, false},
    {"variable_local_array_set", F_VariableLocalArraySet, 3, false},
    {"variable_local_array2_set", F_VariableLocalArray2Set, 4, false},
    {"window_handle", F_WindowHandle, 0, false},
    {"window_device", F_WindowDevice, 0, false},
    {"set_program_priority", F_SetProgramPriority, 1, false},
    {"set_application_title", F_SetApplicationTitle, 1, false},
    {"clipboard_has_text", F_ClipboardHasText, 0, false},
    {"clipboard_set_text", F_ClipboardSetText, 1, false},
    {"clipboard_get_text", F_ClipboardGetText, 0, false},
    {"date_current_datetime", F_DateCurrentDatetime, 0, false},
    {"date_current_date", F_DateCurrentDatetime, 0, false},
    {"date_current_time", F_DateCurrentDatetime, 0, false},
    {"date_create_datetime", F_DateCreateDatetime, 6, false},
    {"date_create_date", F_DateCreateDate, 3, false},
    {"date_create_time", F_DateCreateTime, 3, false},
    {"date_valid_datetime", F_DateValidDatetime, 6, false},
    {"date_valid_date", F_DateValidDate, 3, false},
    {"date_valid_time", F_DateValidTime, 3, false},
    {"date_inc_year", F_DateIncYear, 2, false},
    {"date_inc_month", F_DateIncMonth, 2, false},
    {"date_inc_week", F_DateIncWeek, 2, false},
    {"date_inc_day", F_DateIncDay, 2, false},
    {"date_inc_hour", F_DateIncHour, 2, false},
    {"date_inc_minute", F_DateIncMinute, 2, false},
    {"date_inc_second", F_DateIncSecond, 2, false},
    {"date_get_year", F_DateGetYear, 1, false},
    {"date_get_month", F_DateGetMonth, 1, false},
    {"date_get_day", F_DateGetDay, 1, false},
    {"date_get_hour", F_DateGetHour, 1, false},
    {"date_get_minute", F_DateGetMinute, 1, false},
    {"date_get_second", F_DateGetSecond, 1, false},
    {"date_get_weekday", F_DateGetWeekday, 1, false},
    {"date_get_week", F_DateGetWeek, 1, false},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, false},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, false},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, false},
    {"date_year_span", F_DateYearSpan, 2, false},
    {"date_month_span", F_DateMonthSpan, 2, false},
    {"date_week_span", F_DateWeekSpan, 2, false},
    {"date_day_span", F_DateDaySpan, 2, false},
    {"date_hour_span", F_DateHourSpan, 2, false},
    {"date_minute_span", F_DateMinuteSpan, 2, false},
    {"date_second_span", F_DateSecondSpan, 2, false},
    {"date_compare_datetime", F_DateCompareDatetime, 2, false},
    {"date_compare_date", F_DateCompareDate, 2, false},
    {"date_compare_time", F_DateCompareTime, 2, false},
    {"date_date_of", F_DateDateOf, 1, false},
    {"date_time_of", F_DateTimeOf, 1, false},
    {"date_datetime_string", F_DateDatetimeString, 1, false},
    {"date_date_string", F_DateDateString, 1, false},
    {"date_time_string", F_DateTimeString, 1, false},
    {"date_days_in_month", F_DateDaysInMonth, 1, false},
    {"date_days_in_year", F_DateDaysInYear, 1, false},
    {"date_leap_year", F_DateLeapYear, 1, false},
    {"date_is_today", F_DateIsToday, 1, false},
};
// Adding or dropping a row stops the build until this number is changed too, so a row lost in an
// edit cannot go unnoticed.
static_assert(sizeof kMiscTable / sizeof kMiscTable[0] == 95);

// The bit of the debug overlay flags that shows the overlay.
constexpr uint32_t kOverlayShown = 0x2;

}  // namespace

// Works in two stages: the table is registered first, then the by-name variable built-ins get
// their extra marks. The marks find their functions by string, so a row renamed in the table must
// be renamed in the lists below as well.
void InitMiscFunctions() {
  bool externalCallsAllowed = Runner_Settings().platformFlag == 0;
  for (const MiscEntry& entry : kMiscTable) {
    // Skipping a row leaves the relative order of the others as it is; with a nonzero flag the 21
    // external_ rows drop out and everything else is still registered.
    if (entry.externalCall && !externalCallsAllowed) continue;
    Code_Function_Register(entry.name, entry.fn, entry.argc);
  }
  // The by-name reads take a name and indices and give a copy of what they find; the writes read the name
  // (and the indices) before they store a copy of the value, which may be a variable's own.
  for (const char* name : {"variable_global_exists", "variable_local_exists", "variable_global_get", "variable_global_array_get",
                           "variable_global_array2_get", "variable_local_get", "variable_local_array_get",
                           "variable_local_array2_get"}) {
    Code_Function_SetReadsOnly(name);
    Code_Function_SetReadsName(name);
  }
  // The setters get the name mark but not the reads-only one, because they change a variable. A
  // new by-name built-in has to go in the list that matches what it does.
  for (const char* name : {"variable_global_set", "variable_global_array_set", "variable_global_array2_set",
                           "variable_local_set", "variable_local_array_set", "variable_local_array2_set"})
    Code_Function_SetReadsName(name);
  // Their common case, a whole real of self's, the interpreter may do itself.
  Code_Function_SetSelfByName("variable_local_get", "variable_local_set");
}

// Like the readers below, this sees one argument and not argc, so the caller must check the count
// before it indexes args.
double Misc_ArgReal(const SValue& arg) { return Value_RealOrZero(&arg); }

// Rounding and truncation are kept apart because built-ins differ in which they use: an amount of
// 2.7 adds 3 weeks in date_inc_week, but 2 days in date_inc_day, which reads it with
// Misc_ArgTrunc.
int32_t Misc_ArgRound(const SValue& arg) { return Convert_RoundToInt32(Misc_ArgReal(arg)); }

int32_t Misc_ArgTrunc(const SValue& arg) { return Convert_RealToInt32(Misc_ArgReal(arg)); }

// The result may be null and callers must handle that: external_define turns it into "",
// external_free then does nothing. The pointer is only borrowed, so callers do not free it.
const char* Misc_ArgText(const SValue& arg) { return Value_TextOrNull(&arg); }

// Leaves the built-in's result alone. A caller that needs a failure value sets it itself, as
// F_ExternalDefine does by storing -1 before its first check.
void Misc_Report(const char* message) { Error_ShowRuntime(message, false); }

// The date strings pass a local buffer that ends with their call, so the result must never be left
// pointing at text itself.
void Misc_SetText(SValue& result, const char* text) { Value_SetString(&result, text); }

BUILTIN(F_EventPerform) {
  if (argc < 2) return;
  // The first argument is the event type and the second the number within it; event_user takes the
  // same path with the type fixed to ev_other.
  PerformEventCalled(self, other, Misc_ArgRound(args[0]), Misc_ArgRound(args[1]));
}

BUILTIN(F_EventUser) {
  if (argc < 1) return;
  // Argument 0 means ev_user0, argument 3 means ev_user0 + 3. The sum is made in 64 bits because
  // the rounded argument can already be close to INT32_MAX.
  int64_t number = static_cast<int64_t>(Misc_ArgRound(args[0])) + ev_user0;
  // Without this check the cast below would narrow a sum that does not fit and perform some
  // unrelated event number.
  if (number > INT32_MAX) return;
  PerformEventCalled(self, other, ev_other, static_cast<int32_t>(number));
}

BUILTIN(F_EventPerformObject) {
  // Unlike event_perform, which hands self on unchecked, this needs an instance and does nothing
  // when self is null.
  if (argc < 3 || !self) return;
  PerformEvent(self, other, Misc_ArgRound(args[0]), Misc_ArgRound(args[1]), Misc_ArgRound(args[2]));
}

// Only self and other are passed, so which event is being inherited has to come from state that
// PerformEventInherited keeps or reads elsewhere.
BUILTIN(F_EventInherited) { PerformEventInherited(self, other); }

BUILTIN(F_ShowDebugMessage) {
  if (argc < 1) return;
  // Unlike the pointer from Misc_ArgText, this text belongs to the caller, so any return added
  // below must free it first.
  char* text = Value_ToText(&args[0]);
  // The message goes in as an argument and not as the format, so a percent sign in a script's text
  // is printed as it stands.
  LogConsole->Output("%s\n", text);
  MEM_FREE(text);
}

BUILTIN(F_ShowDebugOverlay) {
  // The argument is not converted here: a value of another kind leaves the overlay as it was
  // instead of counting as 0 and hiding it.
  if (argc != 1 || Value_Kind(&args[0]) != KIND_REAL) return;
  // Held by reference so that the change reaches the run settings; a copy would be lost on return.
  uint32_t& flags = Runner_Settings().debugOverlayFlags;
  // 1 shows the overlay, while 0.5 and NaN hide it. Only the one bit changes: flags of 0x5 become
  // 0x7 when shown and 0x5 again when hidden.
  if (args[0].value.real > 0.5)
    flags |= kOverlayShown;
  else
    flags &= ~kOverlayShown;
}
