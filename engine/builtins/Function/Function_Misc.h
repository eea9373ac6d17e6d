// The misc built-in family: performing events from scripts, defining and calling functions of external
// libraries, the debug message and the debug overlay switch, variables by name, and dates and times.
// Registered as one table.
//
// Dates are reals: days since 1899-12-30 00:00 UTC, the fraction being the time of day. Creating and
// reading built-ins work in local time (the process's time zone, TZ), the increments on UTC fields. The
// local-time conversions cover 1970-01-01 00:00:00 UTC to 3000-12-31 23:59:59 UTC; outside that range
// fields are made and read as UTC (proleptic Gregorian calendar), and the string forms give
// "invalid time".
#pragma once
#include <cstdint>

// Registers the family's built-ins in the built-in function table in their fixed order; the external-call
// built-ins are left out while the platform flag of the run settings is set.
void InitMiscFunctions();

// The clock the date built-ins read: seconds since 1970-01-01 00:00:00 UTC.
using DateClock = int64_t (*)();
// Puts another clock in place (null: the system clock) and gives the previous one (null for the system
// clock).
DateClock Date_SetClock(DateClock clock);

// The date value of an instant given in seconds since 1970-01-01 00:00:00 UTC: (t + 0.5) / 86400 + 25569.
double Date_FromUnixSeconds(int64_t seconds);
// The instant of a date value in whole seconds since 1970 (floored; a value within 0.0001 days of 25569
// is the instant 0). False for a value that is not finite or lies beyond about 2.7 million years.
bool Date_ToUnixSeconds(double value, int64_t* seconds);
