#pragma once
// Typed access to the stored preferences for the reward features (daily reward, spin wheel).
// Unlike the plain store, a read of an absent key stores the default, so the key exists from
// then on; every write is on disk when it returns. Works on the store it is given, normally the
// engine's preference service: PlayerPrefsEx(engine.RequireService<af::Prefs>()).GetBool(...).
//
// Bools are stored as the int 1 or 0. Date-times are stored as text "YYYY-MM-DDTHH:MM:SS"
// (whole seconds, no zone), which reads back the same whatever the device's language settings.
// Texts in the older culture forms ("MM/dd/yyyy HH:mm:ss", "M/d/yyyy h:mm:ss AM", "dd.MM.yyyy
// HH:mm:ss", "yyyy-MM-dd HH:mm:ss") are still read; they stay as they are until next written.
#include "platform/engine/prefs/Prefs.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vex::Utils {

// A calendar date and wall-clock time to the second, with no zone attached: the value means
// whatever the caller puts in (the daily reward keeps local time, network time is UTC). It is
// held as seconds since 1970-01-01T00:00:00 on that same clock, so differences and comparisons
// are plain arithmetic. Stored values cover years 1 to 9999.
using DateTime = std::chrono::sys_seconds;

inline constexpr DateTime MinDateTime{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};
inline constexpr DateTime MaxDateTime{std::chrono::sys_days{std::chrono::year{9999} / 12 / 31} +
                                      std::chrono::seconds{86399}};

// A stored date-time text that no known form reads. The text stays stored.
class PrefsFormatError : public std::runtime_error {
public:
    PrefsFormatError(std::string key, std::string text);
    const std::string& Key() const { return key; }
    const std::string& Text() const { return text; }

private:
    std::string key;
    std::string text;
};

class PlayerPrefsEx {
public:
    explicit PlayerPrefsEx(af::Prefs& store) : store(store) {}

    int GetInt(std::string_view _name, int _defaultValue);
    void SetInt(std::string_view _name, int _value);
    float GetFloat(std::string_view _name, float _defaultValue);
    void SetFloat(std::string_view _name, float _value);
    std::string GetString(std::string_view _name, std::string_view _defaultValue);
    void SetString(std::string_view _name, std::string_view _value);
    bool GetBool(std::string_view _name, bool _defaultValue);
    void SetBool(std::string_view _name, bool _value);
    // Throws PrefsFormatError when the stored text is not a readable date-time, and
    // std::out_of_range for a value outside MinDateTime..MaxDateTime.
    DateTime GetDateTime(std::string_view _name, DateTime _defaultValue);
    void SetDateTime(std::string_view _name, DateTime _value);

    // The stored text form; std::out_of_range outside MinDateTime..MaxDateTime.
    static std::string DateTimeToText(DateTime value);
    // The stored form first, then the older culture forms; nothing when none fits.
    static std::optional<DateTime> ParseDateTime(std::string_view text);

private:
    af::Prefs& store;
};

} // namespace Vex::Utils
