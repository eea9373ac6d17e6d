// Making and checking dates: local fields in three time zones, carrying over, the 1970 instant, the
// current instant, times of day, validity, and values outside the local conversions' range.
#include <cmath>

#include "builtins/datetime/DateTestSupport.h"

namespace {

using namespace datetest;

// Make adds the zone's offset on the way in and the getters behind Fields take it off again, so
// each case checks the UTC instant as well as the round trip. The comparison with Utc is exact
// because both values carry the same half second.
TEST_F(DateTest, CreatedDatesAreLocalInstantsAndReadBackInEveryZone) {
  struct Case {
    const char* zone;
    int utcHour;  // of 14:25:36 local on 2013-07-15 (summer time) and 2013-01-15
    int utcHourWinter;
  };
  // In Berlin 14:25:36 is 12:25:36 UTC in summer (two hours ahead) and 13:25:36 in winter (one
  // hour ahead); in New York it is 18:25:36 and 19:25:36, four and five hours behind.
  for (Case c : {Case{kUtc, 14, 14}, Case{kBerlin, 12, 13}, Case{kNewYork, 18, 19}}) {
    SetZone(c.zone);
    double summer = Make(2013, 7, 15, 14, 25, 36);
    double winter = Make(2013, 1, 15, 14, 25, 36);
    EXPECT_EQ(summer, Utc(2013, 7, 15, c.utcHour, 25, 36)) << c.zone;
    EXPECT_EQ(winter, Utc(2013, 1, 15, c.utcHourWinter, 25, 36)) << c.zone;
    EXPECT_EQ(Fields(summer), "2013-7-15 14:25:36") << c.zone;
    EXPECT_EQ(Fields(winter), "2013-1-15 14:25:36") << c.zone;
    EXPECT_EQ(Get("date_get_weekday", summer), 1) << "a Monday, " << c.zone;
    // The date-only form is local midnight.
    double midnight = Call("date_create_date", {Real(2013), Real(7), Real(15)}).real();
    EXPECT_EQ(Fields(midnight), "2013-7-15 0:0:0") << c.zone;
  }
}

TEST_F(DateTest, FieldsAreRoundedOrTruncatedAndCarryOver) {
  // The year is rounded (halves to even), the other fields truncated toward zero.
  EXPECT_EQ(Make(2012.5, 2.9, 3.99, 4.7, 5.5, 6.9), Make(2012, 2, 3, 4, 5, 6));
  // Together with 2012.5 above, this pins halves to even: truncation would give 2013 here, and
  // rounding halves up would give 2013 above.
  EXPECT_EQ(Make(2013.5, 1, 1), Make(2014, 1, 1));
  // Out-of-range fields carry over.
  EXPECT_EQ(Fields(Make(2013, 13, 1)), "2014-1-1 0:0:0");
  EXPECT_EQ(Fields(Make(2013, 2, 29)), "2013-3-1 0:0:0");
  // 24:60:60 is 24 hours plus one hour plus one minute, 25:01:00, which is 1:01:00 on the next
  // day.
  EXPECT_EQ(Fields(Make(2013, 1, 1, 24, 60, 60)), "2013-1-2 1:1:0");
  // Day 0 is the day before the first of the month, here the last of February in a year without a
  // leap day.
  EXPECT_EQ(Fields(Make(2013, 3, 0)), "2013-2-28 0:0:0");
  // date_create_date rounds all three.
  EXPECT_EQ(Call("date_create_date", {Real(2013), Real(6.5), Real(1.5)}).real(), Make(2013, 6, 2));
}

TEST_F(DateTest, TheEpochAndTheHalfSecond) {
  EXPECT_EQ(Make(1970, 1, 1), 25569.0 + 0.5 / 86400.0);
  EXPECT_EQ(Get("date_get_second", Make(2013, 5, 5, 10, 20, 59)), 59) << "the half second keeps the way back exact";
  // A value within 0.0001 days of 25569 is the instant 0 (4.32 seconds otherwise).
  EXPECT_EQ(Fields(25569.00005), "1970-1-1 0:0:0");
  // 0.00005 days are 4.32 seconds, so without the snap to instant 0 the result would be about five
  // seconds past midnight instead of one.
  EXPECT_EQ(Get2("date_inc_second", 25569.00005, 1), Utc(1970, 1, 1, 0, 0, 1));
  // 0.0002 days are 17.28 seconds, outside the 0.0001 window, so the value is read as it stands.
  EXPECT_EQ(Fields(25569.0002), "1970-1-1 0:0:17");
  SetZone(kBerlin);
  // The zone is applied after the snap: instant 0 is 1:00 in Berlin and 19:00 of the day before in
  // New York.
  EXPECT_EQ(Fields(25569.00005), "1970-1-1 1:0:0");
  SetZone(kNewYork);
  EXPECT_EQ(Fields(25569.00005), "1969-12-31 19:0:0");
}

TEST_F(DateTest, TheCurrentInstantComesFromTheClock) {
  Date_SetClock([]() -> int64_t { return 1373898336; });  // 2013-07-15 14:25:36 UTC
  double now = Utc(2013, 7, 15, 14, 25, 36);
  EXPECT_EQ(Call("date_current_datetime", {}).real(), now);
  EXPECT_EQ(Call("date_current_date", {}).real(), now) << "the full date and time, not only the date";
  EXPECT_EQ(Call("date_current_time", {}).real(), now);

  // Today is the local day: 10:25 in New York, 16:25 in Berlin.
  SetZone(kNewYork);
  // In UTC this is already 03:59:59 on the 16th, so comparing UTC days would fail here.
  EXPECT_EQ(Get("date_is_today", Make(2013, 7, 15, 23, 59, 59)), 1);
  EXPECT_EQ(Get("date_is_today", Make(2013, 7, 15, 0, 0, 0)), 1);
  EXPECT_EQ(Get("date_is_today", Make(2013, 7, 16, 0, 0, 0)), 0);
  // Same month and day one year earlier: the year has to match too.
  EXPECT_EQ(Get("date_is_today", Make(2012, 7, 15, 12, 0, 0)), 0);
  Date_SetClock([]() -> int64_t { return 1373931000; });  // 2013-07-15 23:30 UTC
  SetZone(kBerlin);
  // 23:30 UTC is 1:30 on the 16th in Berlin, so today has already moved on from the UTC date.
  EXPECT_EQ(Get("date_is_today", Make(2013, 7, 16, 0, 30, 0)), 1);
  EXPECT_EQ(Get("date_is_today", Make(2013, 7, 15, 23, 0, 0)), 0);

  // The system clock.
  Date_SetClock(nullptr);
  double before = Date_FromUnixSeconds(std::time(nullptr));
  double current = Call("date_current_datetime", {}).real();
  EXPECT_GE(current, before);
  // Two seconds leave room for the clock to tick between the two readings.
  EXPECT_LE(current - before, 2.0 / 86400.0);
}

TEST_F(DateTest, TimesOfDayLieOnTheLastDayOf1899) {
  for (const char* zone : {kUtc, kBerlin, kNewYork}) {
    SetZone(zone);
    // The seconds are rounded, 15.5 to 16. Day 1 is 1899-12-31, and the value and its fields are
    // the same in all three zones, so no offset enters either way.
    double t = Call("date_create_time", {Real(13), Real(30), Real(15.5)}).real();
    EXPECT_NEAR(t, 1.0 + (13 * 3600 + 30 * 60 + 16 + 0.5) / 86400.0, 1e-9) << zone;
    EXPECT_NEAR(Get("date_time_of", t), (13 * 3600 + 30 * 60 + 16 + 0.5) / 86400.0, 1e-9) << zone;
    EXPECT_EQ(Fields(t), "1899-12-31 13:30:16") << zone;
  }
}

TEST_F(DateTest, ValidityOfDatesAndTimes) {
  struct Case {
    double a, b, c;
    double valid;
  };
  // 2000 and year 0 are leap years by the rule of 400, while 1900 is not. A fractional day is
  // refused, and so are a negative, infinite or NaN year, but a huge finite year passes.
  for (Case c :
       {Case{2000, 2, 29, 1}, Case{1900, 2, 29, 0}, Case{2012, 2, 29.5, 0}, Case{2012, 2, 29, 1}, Case{2013, 12, 31, 1},
        Case{2013, 13, 1, 0}, Case{2013, 0, 1, 0}, Case{2013, 4, 31, 0}, Case{2013, 4, 0, 0}, Case{-1, 1, 1, 0},
        Case{0, 2, 29, 1}, Case{NAN, 1, 1, 0}, Case{INFINITY, 1, 1, 0}, Case{1e300, 1, 1, 1}}) {
    EXPECT_EQ(Call("date_valid_date", {Real(c.a), Real(c.b), Real(c.c)}).real(), c.valid)
        << c.a << "," << c.b << "," << c.c;
    // 23:59:59 is the latest valid time, so the result depends on the date alone; the loop below
    // does the reverse with a valid leap day.
    EXPECT_EQ(Call("date_valid_datetime", {Real(c.a), Real(c.b), Real(c.c), Real(23), Real(59), Real(59)}).real(),
              c.valid)
        << c.a << "," << c.b << "," << c.c;
  }
  for (Case c : {Case{24, 0, 0, 0}, Case{-1, 0, 0, 0}, Case{0, 0, 0, 1}, Case{23, 59, 59, 1}, Case{12, 60, 0, 0},
                 Case{12, 0, 60, 0}, Case{12, -1, 0, 0}, Case{12, 0, 0.5, 0}}) {
    EXPECT_EQ(Call("date_valid_time", {Real(c.a), Real(c.b), Real(c.c)}).real(), c.valid)
        << c.a << ":" << c.b << ":" << c.c;
    EXPECT_EQ(Call("date_valid_datetime", {Real(2000), Real(2), Real(29), Real(c.a), Real(c.b), Real(c.c)}).real(),
              c.valid)
        << c.a << ":" << c.b << ":" << c.c;
  }
  // A wrong count or a value that is not a real gives 0 without a message.
  EXPECT_EQ(Call("date_valid_date", {Real(2000), Real(2)}).real(), 0);
  EXPECT_EQ(Call("date_valid_date", {Real(2000), Real(2), Real(1), Real(1)}).real(), 0);
  EXPECT_EQ(Call("date_valid_date", {Real(2000), Text("2"), Real(1)}).real(), 0);
  SValue wide{};
  // An int64 1 would be a valid second as a number; it is refused for its kind alone.
  Value_SetInt64(&wide, 1);
  EXPECT_EQ(Call("date_valid_time", {Real(0), Real(0), wide}).real(), 0);
  EXPECT_EQ(Call("date_valid_datetime", {}).real(), 0);
  EXPECT_EQ(misctest::TakeError(), "");
}

TEST_F(DateTest, DatesOutsideTheLocalRangeAreMadeAndReadAsUtc) {
  for (const char* zone : {kUtc, kBerlin}) {
    SetZone(zone);
    double before = Call("date_create_date", {Real(1960), Real(5), Real(17)}).real();
    // Equal in both zones: a Berlin offset would have moved local midnight to 23:00 UTC on the
    // 16th.
    EXPECT_EQ(before, Utc(1960, 5, 17)) << zone;
    EXPECT_EQ(Fields(before), "1960-5-17 0:0:0") << zone;
    EXPECT_EQ(Get("date_get_weekday", before), 2) << "a Tuesday, " << zone;
    double after = Make(3001, 1, 1, 12, 0, 0);
    EXPECT_EQ(after, Utc(3001, 1, 1, 12)) << zone;
    EXPECT_EQ(Fields(after), "3001-1-1 12:0:0") << zone;
    // The field getters fall back to UTC outside the range, but the text built-ins do not.
    EXPECT_EQ(Str("date_datetime_string", before), "invalid time");
    EXPECT_EQ(Str("date_date_string", after), "invalid time");
    EXPECT_EQ(Str("date_time_string", after), "invalid time");
  }
  // A year before 1900 counts as 1900.
  EXPECT_EQ(Fields(Make(1800, 6, 1)), "1900-6-1 0:0:0");
  EXPECT_EQ(Fields(Make(-5, 6, 1)), "1900-6-1 0:0:0");
  // The last local second of 3000 is still in range.
  SetZone(kUtc);
  EXPECT_EQ(Str("date_time_string", Utc(3000, 12, 31, 23, 59, 59)), "23:59:59");

  // Values that name no instant read as 0, increment to themselves and have no text.
  for (double v : {static_cast<double>(NAN), static_cast<double>(INFINITY), 1e300, -2e9}) {
    EXPECT_EQ(Get("date_get_year", v), 0) << v;
    EXPECT_EQ(Get("date_days_in_month", v), 0) << v;
    EXPECT_EQ(Str("date_datetime_string", v), "invalid time") << v;
    double next = Get2("date_inc_day", v, 1);
    // NaN never equals itself, so that case needs its own check.
    EXPECT_TRUE(next == v || (std::isnan(next) && std::isnan(v))) << v;
  }
}

}  // namespace
