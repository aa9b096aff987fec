/*
 * Puts typed values on top of the plain preference store and converts date-times to and from text.
 * The getters first write the default under an absent key and then read the store, so first and
 * later reads take the same path. Date-time reads run the text through strict parsers built on
 * Cursor, which must consume the whole text, and Compose, which checks the ranges; the first
 * parser that succeeds gives the value.
 */
#include "game/rewards/PlayerPrefsEx.h"

#include <cctype>
#include <cstdio>

namespace Vex::Utils {
namespace {

using namespace std::chrono;

// Text past 64 characters is cut, which bounds the length of the error message however long the
// stored value is.
std::string Quoted(std::string_view text) {
    constexpr size_t shown = 64;
    std::string quoted = "\"";
    quoted += text.substr(0, shown);
    quoted += text.size() > shown ? "...\"" : "\"";
    return quoted;
}

// Reads the fixed-shape date-time texts, field by field, without any locale.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text(text) {}

    // Takes digits greedily up to maxDigits, so with a limit of 2 "123" yields 12 and leaves the 3
    // to fail the next separator. The callers ask for four digits at most, so value cannot
    // overflow.
    bool Number(int minDigits, int maxDigits, int& value) {
        int digits = 0;
        value = 0;
        while (digits < maxDigits && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        return digits >= minDigits;
    }
    bool Char(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    // The word must be given in capitals, since just the text is raised to upper case. A mismatch
    // consumes nothing, which lets Slashed try "AM" after "PM" has failed.
    bool Word(std::string_view word) {
        if (text.size() - at < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
        at += word.size();
        return true;
    }
    bool Done() const { return at == text.size(); }

private:
    std::string_view text;
    size_t at = 0;
};

// Digits alone do not make a date: ok() turns down month 0, month 13 and 30 February, and the
// clock limits turn down 24:00:00.
std::optional<DateTime> Compose(int y, int mo, int d, int h, int mi, int s) {
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (y < 1 || y > 9999 || !date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return DateTime{sys_days{date} + hours{h} + minutes{mi} + seconds{s}};
}

// hourDigits is the fewest digits accepted for the hour: 1 lets "9:05:00" through, 2 insists on
// "09:05:00".
bool Clock(Cursor& in, int hourDigits, int& h, int& mi, int& s) {
    return in.Number(hourDigits, 2, h) && in.Char(':') && in.Number(2, 2, mi) && in.Char(':') && in.Number(2, 2, s);
}

// "YYYY-MM-DDTHH:MM:SS", and the older sortable "YYYY-MM-DD HH:MM:SS".
std::optional<DateTime> YearFirst(std::string_view text, char separator) {
    Cursor in(text);
    int y, mo, d, h, mi, s;
    if (in.Number(4, 4, y) && in.Char('-') && in.Number(2, 2, mo) && in.Char('-') && in.Number(2, 2, d) &&
        in.Char(separator) && Clock(in, 2, h, mi, s) && in.Done())
        return Compose(y, mo, d, h, mi, s);
    return std::nullopt;
}

// "MM/dd/yyyy HH:mm:ss" and "M/d/yyyy h:mm:ss AM". Month first, as the invariant and US forms
// write it, unless the first field cannot be a month (day-first cultures).
std::optional<DateTime> Slashed(std::string_view text) {
    Cursor in(text);
    int a, b, y, h, mi, s;
    if (!(in.Number(1, 2, a) && in.Char('/') && in.Number(1, 2, b) && in.Char('/') && in.Number(4, 4, y) &&
          in.Char(' ') && Clock(in, 1, h, mi, s)))
        return std::nullopt;
    if (in.Char(' ')) {
        const bool pm = in.Word("PM");
        if (!pm && !in.Word("AM")) return std::nullopt;
        if (h < 1 || h > 12) return std::nullopt;
        // 12 AM becomes 0, 12 PM becomes 0 + 12 = 12 and 3 PM becomes 15.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (!in.Done()) return std::nullopt;
    // "25/12/2023" is read as 25 December, but "03/04/2023" as 4 March.
    return a > 12 ? Compose(y, b, a, h, mi, s) : Compose(y, a, b, h, mi, s);
}

// "dd.MM.yyyy HH:mm:ss": the dotted form is always day first.
std::optional<DateTime> Dotted(std::string_view text) {
    Cursor in(text);
    int d, mo, y, h, mi, s;
    if (in.Number(1, 2, d) && in.Char('.') && in.Number(1, 2, mo) && in.Char('.') && in.Number(4, 4, y) &&
        in.Char(' ') && Clock(in, 1, h, mi, s) && in.Done())
        return Compose(y, mo, d, h, mi, s);
    return std::nullopt;
}

} // namespace

// The base class is initialised first, so the message is built while both parameters still hold
// their text; the moves come after.
PrefsFormatError::PrefsFormatError(std::string key, std::string text)
    : std::runtime_error("preference " + Quoted(key) + " holds " + Quoted(text) + ", which is not a date-time"),
      key(std::move(key)),
      text(std::move(text)) {}

int PlayerPrefsEx::GetInt(std::string_view _name, int _defaultValue) {
    if (!store.HasKey(_name)) SetInt(_name, _defaultValue);
    return store.GetInt(_name, _defaultValue);
}

void PlayerPrefsEx::SetInt(std::string_view _name, int _value) { store.SetInt(_name, _value); }

float PlayerPrefsEx::GetFloat(std::string_view _name, float _defaultValue) {
    if (!store.HasKey(_name)) SetFloat(_name, _defaultValue);
    return store.GetFloat(_name, _defaultValue);
}

void PlayerPrefsEx::SetFloat(std::string_view _name, float _value) { store.SetFloat(_name, _value); }

std::string PlayerPrefsEx::GetString(std::string_view _name, std::string_view _defaultValue) {
    if (!store.HasKey(_name)) SetString(_name, _defaultValue);
    return store.GetString(_name, _defaultValue);
}

void PlayerPrefsEx::SetString(std::string_view _name, std::string_view _value) { store.SetString(_name, _value); }

bool PlayerPrefsEx::GetBool(std::string_view _name, bool _defaultValue) {
    if (!store.HasKey(_name)) SetBool(_name, _defaultValue);
    // Only 1 is true: a stored 2 (or any other int) reads as false.
    return store.GetInt(_name, _defaultValue ? 1 : 0) == 1;
}

void PlayerPrefsEx::SetBool(std::string_view _name, bool _value) { store.SetInt(_name, _value ? 1 : 0); }

// The default is turned into text even when the key exists, so a default out of range throws
// either way.
DateTime PlayerPrefsEx::GetDateTime(std::string_view _name, DateTime _defaultValue) {
    std::string text = GetString(_name, DateTimeToText(_defaultValue));
    if (auto value = ParseDateTime(text)) return *value;
    throw PrefsFormatError(std::string(_name), std::move(text));
}

void PlayerPrefsEx::SetDateTime(std::string_view _name, DateTime _value) { SetString(_name, DateTimeToText(_value)); }

std::string PlayerPrefsEx::DateTimeToText(DateTime value) {
    if (value < MinDateTime || value > MaxDateTime)
        throw std::out_of_range("date-time outside the years 1 to 9999 cannot be stored");
    // floor, unlike a truncating cast, keeps the clock part from going negative before 1970: one
    // second before the epoch is 1969-12-31 with 23:59:59.
    const sys_days date = floor<days>(value);
    const year_month_day ymd{date};
    const hh_mm_ss clock{value - date};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The separators differ between the forms, so a text fits one of them at most and the order does
// not change the result.
std::optional<DateTime> PlayerPrefsEx::ParseDateTime(std::string_view text) {
    if (auto value = YearFirst(text, 'T')) return value;
    if (auto value = Slashed(text)) return value;
    if (auto value = Dotted(text)) return value;
    return YearFirst(text, ' ');
}

} // namespace Vex::Utils
