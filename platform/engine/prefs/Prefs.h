#pragma once
// The stored preferences: a small persistent key-value store of ints, 32-bit floats and texts,
// kept in one SQLite file in the persistent data folder. A run's store is a service of its engine
// (Engine::AddService<Prefs>(file)).
//
// Every write is its own transaction and is on disk when the call returns. A key holds one kind
// at a time; reading it as another kind gives the caller's default. A file that is not a readable
// preference database is moved aside (and logged) and a fresh store is started, so the game
// always comes up; any other failure to open, read or write throws PrefsError rather than
// pretending the value was stored.
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace af {

class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefs {
public:
    // The file's name inside the persistent data folder.
    static constexpr std::string_view FileName = "prefs.sqlite";

    // Opens (or creates) the store at `file`, creating its folder if needed.
    explicit Prefs(const std::filesystem::path& file);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Plain getters: an absent key, or one holding another kind, gives `def` and writes nothing.
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Every stored entry in key order, for the profile dump.
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };
    std::vector<Entry> Entries() const;

    const std::filesystem::path& File() const { return file; }

private:
    struct Connection;

    void Open();
    void MoveAside(const std::string& reason);
    void Write(std::string_view key, const Value& value);

    std::filesystem::path file;
    mutable std::mutex mutex;
    std::unique_ptr<Connection> db;
};

} // namespace af
