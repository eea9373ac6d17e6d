// Reading and changing dates: increments on UTC fields, counts from the start of the year, spans,
// comparisons, date and time parts, the calendar of a date's month and year, and the text forms in the
// user's locale.
#include <clocale>
#include <cmath>

#include "builtins/datetime/DateTestSupport.h"

namespace {

using namespace datetest;

TEST_F(DateTest, IncrementsChangeOneUtcFieldAndCarryOver) {
  double start = Make(2013, 1, 31, 12, 0, 0);
  struct Case {
    const char* name;
    double amount;
    double expected;
  };
  for (Case c : {Case{"date_inc_month", 1, Utc(2013, 3, 3, 12)}, Case{"date_inc_month", -2, Utc(2012, 12, 1, 12)},
                 Case{"date_inc_month", 12, Utc(2014, 1, 31, 12)}, Case{"date_inc_year", 3, Utc(2016, 1, 31, 12)},
                 Case{"date_inc_week", 1, Utc(2013, 2, 7, 12)}, Case{"date_inc_week", -0.5, Utc(2013, 1, 31, 12)},
                 Case{"date_inc_day", 1.9, Utc(2013, 2, 1, 12)}, Case{"date_inc_day", -1.9, Utc(2013, 1, 30, 12)},
                 Case{"date_inc_hour", 1.5, Utc(2013, 1, 31, 14)}, Case{"date_inc_hour", 2.5, Utc(2013, 1, 31, 14)},
                 Case{"date_inc_hour", 12, Utc(2013, 2, 1, 0)}, Case{"date_inc_minute", -721, Utc(2013, 1, 30, 23, 59)},
                 Case{"date_inc_second", 86400 * 365.0, Utc(2014, 1, 31, 12)}}) {
    EXPECT_EQ(Get2(c.name, start, c.amount), c.expected) << c.name << " " << c.amount;
  }
  // In a leap year January 31 plus one month is March 2; February 29 plus a year is March 1.
  EXPECT_EQ(Get2("date_inc_month", Make(2012, 1, 31), 1), Utc(2012, 3, 2));
  EXPECT_EQ(Get2("date_inc_year", Make(2012, 2, 29), 1), Utc(2013, 3, 1));
}

TEST_F(DateTest, IncrementsWorkOnUtcFieldsWhateverTheZone) {
  // 22:00 on January 31 in New York is 03:00 on February 1 UTC; a month later it is 03:00 on March 1 UTC,
  // which is 22:00 on February 28 there.
  SetZone(kNewYork);
  EXPECT_EQ(Fields(Get2("date_inc_month", Make(2013, 1, 31, 22, 0, 0), 1)), "2013-2-28 22:0:0");
  // One hour after 01:30 in Berlin on the morning the clocks go forward is 03:30 local.
  SetZone(kBerlin);
  EXPECT_EQ(Fields(Get2("date_inc_hour", Make(2013, 3, 31, 1, 30, 0), 1)), "2013-3-31 3:30:0");
  // A day after noon in summer time, across the change back, is noon less an hour.
  EXPECT_EQ(Fields(Get2("date_inc_day", Make(2013, 10, 26, 12, 0, 0), 1)), "2013-10-27 11:0:0");
}

TEST_F(DateTest, CountsFromTheStartOfTheYear) {
  struct Case {
    int year, month, day, hour, minute, second;
    double week, dayOfYear, hourOfYear, minuteOfYear, secondOfYear;
  };
  for (const char* zone : {kUtc, kNewYork}) {
    SetZone(zone);
    for (Case c :
         {Case{2013, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0}, Case{2013, 1, 7, 23, 59, 59, 0, 7, 167, 10079, 604799},
          Case{2013, 1, 8, 0, 0, 0, 1, 8, 168, 10080, 604800}, Case{2013, 1, 2, 5, 6, 7, 0, 2, 29, 1746, 104767},
          Case{2013, 3, 1, 0, 0, 0, 8, 60, 1416, 84960, 5097600},
          Case{2012, 3, 1, 0, 0, 0, 8, 61, 1440, 86400, 5184000},
          Case{2012, 12, 31, 23, 0, 0, 52, 366, 8783, 526980, 31618800}}) {
      double v = Make(c.year, c.month, c.day, c.hour, c.minute, c.second);
      std::string at = std::string(zone) + " " + Fields(v);
      EXPECT_EQ(Get("date_get_week", v), c.week) << at;
      EXPECT_EQ(Get("date_get_day_of_year", v), c.dayOfYear) << at;
      EXPECT_EQ(Get("date_get_hour_of_year", v), c.hourOfYear) << at;
      EXPECT_EQ(Get("date_get_minute_of_year", v), c.minuteOfYear) << at;
      EXPECT_EQ(Get("date_get_second_of_year", v), c.secondOfYear) << at;
    }
  }
}

TEST_F(DateTest, CalendarOfTheLocalMonthAndYear) {
  struct Case {
    int year, month;
    double days, daysInYear;
  };
  for (Case c : {Case{2012, 2, 29, 366}, Case{2013, 2, 28, 365}, Case{2000, 2, 29, 366}, Case{2100, 2, 28, 365},
                 Case{2013, 4, 30, 365}, Case{2013, 12, 31, 365}}) {
    double v = Make(c.year, c.month, 10);
    EXPECT_EQ(Get("date_days_in_month", v), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(Get("date_days_in_year", v), c.daysInYear) << c.year;
    EXPECT_EQ(Get("date_leap_year", v), c.daysInYear == 366 ? 1 : 0) << c.year;
  }
  // 23:00 on December 31, 2011 in New York is already 2012 in UTC: the local year decides.
  SetZone(kNewYork);
  double v = Make(2011, 12, 31, 23, 0, 0);
  EXPECT_EQ(Get("date_leap_year", v), 0);
  EXPECT_EQ(Get("date_days_in_month", v), 31);
}

TEST_F(DateTest, SpansComparisonsAndParts) {
  EXPECT_DOUBLE_EQ(Get2("date_year_span", 40000.0, 40365.25), 1.0);
  EXPECT_DOUBLE_EQ(Get2("date_year_span", 40365.25, 40000.0), 1.0);
  EXPECT_DOUBLE_EQ(Get2("date_month_span", 40000.0, 40365.25), 12.0);
  EXPECT_DOUBLE_EQ(Get2("date_week_span", 40000.0, 40014.0), 2.0);
  EXPECT_EQ(Get2("date_day_span", 40001.5, 40000.0), 1.5);
  EXPECT_EQ(Get2("date_hour_span", 40000.0, 40000.5), 12.0);
  EXPECT_DOUBLE_EQ(Get2("date_minute_span", 0.0, 1.0 / 1440.0), 1.0);
  EXPECT_DOUBLE_EQ(Get2("date_second_span", 1.0 / 86400.0, 0.0), 1.0);

  struct Case {
    const char* name;
    double a, b, expected;
  };
  for (Case c : {Case{"date_compare_datetime", 40000.5, 40000.5, 0}, Case{"date_compare_datetime", 40000.6, 40000.5, 1},
                 Case{"date_compare_datetime", 40000.4, 40000.5, -1}, Case{"date_compare_date", 40000.9, 40000.1, 0},
                 Case{"date_compare_date", 40001.1, 40000.9, 1}, Case{"date_compare_date", -0.5, 0.5, 0},
                 Case{"date_compare_time", 0.75, 1.25, 1}, Case{"date_compare_time", 3.25, 1.25, 0},
                 Case{"date_compare_time", 3.2, 1.25, -1}}) {
    EXPECT_EQ(Get2(c.name, c.a, c.b), c.expected) << c.name << "(" << c.a << ", " << c.b << ")";
  }
  EXPECT_EQ(Get("date_date_of", 40000.75), 40000.0);
  EXPECT_EQ(Get("date_time_of", 40000.75), 0.75);
  EXPECT_EQ(Get("date_date_of", -1.25), -1.0);
  EXPECT_EQ(Get("date_time_of", -1.25), -0.25);
}

TEST_F(DateTest, TextFormsUseTheUserLocaleWithoutChangingTheProcessLocale) {
  std::string before = std::setlocale(LC_ALL, nullptr);
  double epoch = Make(1970, 1, 1);
  EXPECT_EQ(Str("date_datetime_string", epoch), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(Str("date_date_string", epoch), "01/01/70");
  EXPECT_EQ(Str("date_time_string", epoch), "00:00:00");
  SetZone(kBerlin);
  EXPECT_EQ(Str("date_datetime_string", epoch), "Thu Jan  1 01:00:00 1970");
  EXPECT_EQ(Str("date_datetime_string", Make(2013, 7, 15, 14, 25, 36)), "Mon Jul 15 14:25:36 2013");
  EXPECT_EQ(Str("date_time_string", Make(2013, 7, 15, 14, 25, 36)), "14:25:36");
  // A locale that does not exist leaves the "C" forms.
  setenv("LANG", "xx_YY.UTF-8", 1);
  EXPECT_EQ(Str("date_date_string", Make(2013, 7, 15)), "07/15/13");
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  // Before 1970 UTC the local conversion refuses the value.
  EXPECT_EQ(Str("date_datetime_string", 25568.5), "invalid time");
}

}  // namespace
