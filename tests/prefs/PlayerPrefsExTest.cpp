/*
 * Checks a typed preference wrapper against the raw store beneath it. The fixture opens both on
 * one scratch database, so a test can write through one and read through the other and see what
 * was really stored, not just what the wrapper reports. Plain values come first, then the rule for
 * booleans, then dates: their stored text, older culture forms, unreadable texts and the range
 * limits.
 */
#include "game/rewards/PlayerPrefsEx.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include "tests/support/CaseName.h"

namespace Vex::Utils {
namespace {

using namespace std::chrono;

// Adds the time of day to midnight of the date. No part is range-checked: an hour of 24 would give
// the next midnight.
constexpr DateTime At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return DateTime{sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s}};
}

class PlayerPrefsExTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The store's path comes from the
    // folder and the wrapper is given the store, so reordering them would use one before it
    // exists.
    af::test::ScratchFolder folder;
    af::Prefs store{folder / "prefs.sqlite"};
    PlayerPrefsEx prefs{store};
};

TEST_F(PlayerPrefsExTest, FirstReadStoresTheDefaultAndLaterReadsKeepIt) {
    EXPECT_EQ(prefs.GetInt("x", 5), 5);
    // The raw read has its own default of 0, so a 5 here can only come from the wrapper's first
    // read having written it.
    EXPECT_EQ(store.GetInt("x", 0), 5);
    EXPECT_EQ(prefs.GetInt("x", 9), 5);

    EXPECT_EQ(prefs.GetFloat("f", 1.5f), 1.5f);
    EXPECT_EQ(store.GetFloat("f", 0.0f), 1.5f);
    EXPECT_EQ(prefs.GetFloat("f", 3.0f), 1.5f);

    EXPECT_EQ(prefs.GetString("s", "first"), "first");
    EXPECT_EQ(store.GetString("s", ""), "first");
    EXPECT_EQ(prefs.GetString("s", "second"), "first");

    EXPECT_FALSE(prefs.GetBool("b", false));
    // A boolean is kept as an int. The default of -1 tells a stored 0 from a key that was not
    // written.
    EXPECT_EQ(store.GetInt("b", -1), 0);
    EXPECT_FALSE(prefs.GetBool("b", true));
}

TEST_F(PlayerPrefsExTest, SettersStoreTheValue) {
    prefs.SetInt("i", -3);
    prefs.SetFloat("f", 0.5f);
    prefs.SetString("s", "t");
    prefs.SetBool("yes", true);
    prefs.SetBool("no", false);
    EXPECT_EQ(store.GetInt("i", 0), -3);
    EXPECT_EQ(store.GetFloat("f", 0.0f), 0.5f);
    EXPECT_EQ(store.GetString("s", ""), "t");
    EXPECT_EQ(store.GetInt("yes", -1), 1);
    EXPECT_EQ(store.GetInt("no", -1), 0);
}

// A key that exists with another kind is not overwritten; the read gives the default.
TEST_F(PlayerPrefsExTest, KeyOfAnotherKindIsLeftAlone) {
    store.SetString("k", "text");
    EXPECT_EQ(prefs.GetInt("k", 4), 4);
    EXPECT_EQ(store.GetString("k", ""), "text");
}

// `stored` fills "b" through the raw store rather than SetBool, which lets the cases use ints such
// as 2 and -1 and a value of another kind.
struct BoolCase {
    const char* name;
    std::function<void(af::Prefs&)> stored;
    bool defaultValue;
    bool expected;
};

class PlayerPrefsExBoolTest : public PlayerPrefsExTest, public ::testing::WithParamInterface<BoolCase> {};

// In the int cases the default is the opposite of the expected result, so falling back to it would
// fail. In the float and absent cases the default is the expected result, as there is no int to
// judge.
TEST_P(PlayerPrefsExBoolTest, OnlyTheIntOneIsTrue) {
    GetParam().stored(store);
    EXPECT_EQ(prefs.GetBool("b", GetParam().defaultValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, PlayerPrefsExBoolTest,
    ::testing::Values(BoolCase{"One", [](af::Prefs& p) { p.SetInt("b", 1); }, false, true},
                      BoolCase{"Zero", [](af::Prefs& p) { p.SetInt("b", 0); }, true, false},
                      BoolCase{"Two", [](af::Prefs& p) { p.SetInt("b", 2); }, true, false},
                      BoolCase{"MinusOne", [](af::Prefs& p) { p.SetInt("b", -1); }, true, false},
                      BoolCase{"FloatOneDefaultTrue", [](af::Prefs& p) { p.SetFloat("b", 1.0f); }, true, true},
                      BoolCase{"FloatOneDefaultFalse", [](af::Prefs& p) { p.SetFloat("b", 1.0f); }, false, false},
                      BoolCase{"AbsentDefaultTrue", [](af::Prefs&) {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsExTest, DateTimeRoundTripKeepsDateAndTimeToTheSecond) {
    // Edges of the calendar and of common time types: a leap day, the epoch and the second before
    // it (a negative count), one second past the signed 32-bit limit of 03:14:07, fields that need
    // zero padding, and both ends of the range.
    const DateTime values[] = {
        At(2024, 2, 29, 23, 59, 59), At(1970, 1, 1, 0, 0, 0),  At(1969, 12, 31, 23, 59, 59),
        At(2038, 1, 19, 3, 14, 8),   At(2000, 10, 5, 7, 8, 9), MinDateTime,
        MaxDateTime,
    };
    for (DateTime value : values) {
        prefs.SetDateTime("when", value);
        // The default of 2001 is not among the values, so a read that fell back to it would fail.
        EXPECT_EQ(prefs.GetDateTime("when", At(2001, 1, 1, 0, 0, 0)), value)
            << PlayerPrefsEx::DateTimeToText(value);
    }
}

TEST_F(PlayerPrefsExTest, DateTimeIsStoredInTheSortableForm) {
    prefs.SetDateTime("when", At(2024, 3, 7, 13, 5, 9));
    EXPECT_EQ(store.GetString("when", ""), "2024-03-07T13:05:09");
    prefs.SetDateTime("when", MinDateTime);
    // The year is padded to four digits as well. With fixed widths from year down to second,
    // comparing texts as strings orders them by time.
    EXPECT_EQ(store.GetString("when", ""), "0001-01-01T00:00:00");
}

TEST_F(PlayerPrefsExTest, AbsentDateTimeStoresTheDefault) {
    const DateTime today = At(2025, 6, 1, 0, 0, 0);
    EXPECT_EQ(prefs.GetDateTime("CheckDailyReward", today), today);
    EXPECT_EQ(store.GetString("CheckDailyReward", ""), "2025-06-01T00:00:00");
    // The later default of 2030 is ignored because the first read already stored its own.
    EXPECT_EQ(prefs.GetDateTime("CheckDailyReward", At(2030, 1, 1, 0, 0, 0)), today);
}

// Only whole seconds are kept: a value with a fraction reads back truncated, never rounded up.
TEST_F(PlayerPrefsExTest, FractionsOfASecondAreDropped) {
    // The fraction is cut by the floor in the next statement, before the setter sees the value:
    // 12:00:00.999 becomes 12:00:00, where rounding to nearest would give 12:00:01.
    const auto precise = sys_time<milliseconds>{At(2024, 1, 1, 12, 0, 0).time_since_epoch()} + milliseconds{999};
    prefs.SetDateTime("when", floor<seconds>(precise));
    EXPECT_EQ(prefs.GetDateTime("when", MinDateTime), At(2024, 1, 1, 12, 0, 0));
}

struct LegacyCase {
    const char* text;
    DateTime expected;
};

class PlayerPrefsExLegacyTest : public PlayerPrefsExTest, public ::testing::WithParamInterface<LegacyCase> {};

// Texts written by earlier builds in a culture's form are still read, and left as they are.
TEST_P(PlayerPrefsExLegacyTest, OlderCultureTextIsRead) {
    store.SetString("when", GetParam().text);
    EXPECT_EQ(prefs.GetDateTime("when", MinDateTime), GetParam().expected);
    // Reading must not rewrite the text in the sortable form.
    EXPECT_EQ(store.GetString("when", ""), GetParam().text);
}

// With slashes the month comes first, so 03/07 is 7 March; 25/12 has no month 25 and is read day
// first. With dots the day comes first. On the 12-hour clock 12:00:00 AM is hour 0 and 12:30:00 pm
// stays 12:30, in either letter case.
INSTANTIATE_TEST_SUITE_P(Forms, PlayerPrefsExLegacyTest,
                         ::testing::Values(LegacyCase{"03/07/2024 13:05:09", At(2024, 3, 7, 13, 5, 9)},
                                           LegacyCase{"3/7/2024 1:05:09 PM", At(2024, 3, 7, 13, 5, 9)},
                                           LegacyCase{"3/7/2024 12:00:00 AM", At(2024, 3, 7, 0, 0, 0)},
                                           LegacyCase{"12/31/1999 12:30:00 pm", At(1999, 12, 31, 12, 30, 0)},
                                           LegacyCase{"25/12/2023 08:00:00", At(2023, 12, 25, 8, 0, 0)},
                                           LegacyCase{"07.03.2024 13:05:09", At(2024, 3, 7, 13, 5, 9)},
                                           LegacyCase{"2024-03-07 13:05:09", At(2024, 3, 7, 13, 5, 9)},
                                           LegacyCase{"01/01/0001 00:00:00", MinDateTime}),
                         [](const auto& info) { return af::test::CaseName(info.param.text); });

class PlayerPrefsExUnreadableTest : public PlayerPrefsExTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerPrefsExUnreadableTest, ThrowsAndKeepsTheText) {
    store.SetString("when", GetParam());
    try {
        prefs.GetDateTime("when", At(2024, 1, 1, 0, 0, 0));
        ADD_FAILURE() << "no error for " << GetParam();
    } catch (const PrefsFormatError& error) {
        EXPECT_EQ(error.Key(), "when");
        EXPECT_EQ(error.Text(), GetParam());
    }
    // The default differs from each case's text, so a key that had been deleted could not pass for
    // one that was kept.
    EXPECT_EQ(store.GetString("when", "replaced"), GetParam());
}

// Near misses of the accepted forms: fields out of range (month 13, hour 24, second 60, year 0),
// 29 February in a common year, 13/13 that fits neither order, hours 13 and 0 with PM or AM, a
// two-digit year, a zone suffix, missing seconds and missing padding.
INSTANTIATE_TEST_SUITE_P(Texts, PlayerPrefsExUnreadableTest,
                         ::testing::Values("", "not a date", "2024-13-01T00:00:00", "2023-02-29T00:00:00",
                                           "2024-03-07T24:00:00", "2024-03-07T23:60:00", "2024-03-07T23:59:60",
                                           "0000-01-01T00:00:00", "2024-03-07T13:05:09Z", "2024-03-07T13:05",
                                           " 2024-03-07T13:05:09", "02/30/2024 10:00:00", "13/13/2024 10:00:00",
                                           "3/7/2024 13:05:09 PM", "3/7/2024 0:05:09 AM", "3/7/24 1:05:09 PM",
                                           "07.03.2024 1:05:09 PM", "2024-3-7T13:05:09"),
                         [](const auto& info) {
                             // Test names must be unique within a suite, so the text that starts
                             // with a space gets a prefix. rfind with position 0 matches only at
                             // the start.
                             const std::string text = info.param;
                             return (text.rfind(' ', 0) == 0 ? "leading_space_" : "") + af::test::CaseName(text);
                         });

TEST_F(PlayerPrefsExTest, DateTimeOutsideTheStoredYearsIsRefused) {
    const DateTime early = MinDateTime - seconds{1};
    const DateTime late = MaxDateTime + seconds{1};
    EXPECT_THROW(prefs.SetDateTime("when", early), std::out_of_range);
    EXPECT_THROW(prefs.SetDateTime("when", late), std::out_of_range);
    // The key is absent, so this read would have to store its default; the default is held to the
    // same range as a set value, and the check below shows that nothing was written.
    EXPECT_THROW(prefs.GetDateTime("when", late), std::out_of_range);
    EXPECT_FALSE(store.HasKey("when"));
}

} // namespace
} // namespace Vex::Utils
