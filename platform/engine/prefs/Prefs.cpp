#include "platform/engine/prefs/Prefs.h"

#include "platform/engine/Log.h"

#include <sqlite3.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

namespace af {
namespace {

// Stored in the `kind` column; fixed because they live in players' files.
enum Kind : int { KindInt = 0, KindFloat = 1, KindText = 2 };

// Raised while opening when the file is not a usable preference database, so the caller can
// move it aside. After opening, the same condition reaches callers as a plain PrefsError.
class Unreadable : public PrefsError {
public:
    using PrefsError::PrefsError;
};

std::string Describe(sqlite3* handle, int rc, std::string_view what) {
    std::string text(what);
    text += ": ";
    text += handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    return text;
}

[[noreturn]] void Fail(sqlite3* handle, int rc, std::string_view what) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw Unreadable(Describe(handle, rc, what));
    throw PrefsError(Describe(handle, rc, what));
}

// An empty view may carry a null pointer, which SQLite would store as NULL instead of "".
void BindText(sqlite3* handle, sqlite3_stmt* stmt, int index, std::string_view text) {
    const char* data = text.empty() ? "" : text.data();
    const int rc = sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(handle, rc, "binding a preference text");
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Reads a row's value back as the kind it was written with; a row that does not look like one
// of ours (edited by hand, written by something else) reads as absent.
std::optional<Prefs::Value> ColumnValue(sqlite3_stmt* stmt, int kindColumn, int valueColumn) {
    const int type = sqlite3_column_type(stmt, valueColumn);
    switch (sqlite3_column_int(stmt, kindColumn)) {
    case KindInt: {
        if (type != SQLITE_INTEGER) return std::nullopt;
        const sqlite3_int64 v = sqlite3_column_int64(stmt, valueColumn);
        if (v < INT_MIN || v > INT_MAX) return std::nullopt;
        return Prefs::Value(static_cast<int>(v));
    }
    case KindFloat: {
        // SQLite keeps no NaN: binding one stores NULL.
        if (type == SQLITE_NULL) return Prefs::Value(std::numeric_limits<float>::quiet_NaN());
        if (type != SQLITE_FLOAT) return std::nullopt;
        const double v = sqlite3_column_double(stmt, valueColumn);
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return std::nullopt;
        return Prefs::Value(static_cast<float>(v));
    }
    case KindText:
        if (type != SQLITE_TEXT) return std::nullopt;
        return Prefs::Value(ColumnText(stmt, valueColumn));
    default:
        return std::nullopt;
    }
}

// Leaves a shared statement ready for its next use, and ends the read it may hold open.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// SQLite's integrity report runs to a line per damaged page; the log gets the start of it.
std::string OneLine(std::string text) {
    constexpr size_t kept = 160;
    for (char& c : text)
        if (c == '\n') c = ' ';
    if (text.size() > kept) text = text.substr(0, kept) + "...";
    return text;
}

std::string FileStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

} // namespace

struct Prefs::Connection {
    sqlite3* handle = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* all = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        for (sqlite3_stmt* stmt : {get, has, set, remove, removeAll, all}) sqlite3_finalize(stmt);
        sqlite3_close_v2(handle);
    }

    void Exec(const char* sql) {
        const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(handle, rc, sql);
    }

    // Runs a statement that answers with one text row (the pragmas below).
    std::string QueryText(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) Fail(handle, rc, sql);
        rc = sqlite3_step(stmt);
        std::string text = rc == SQLITE_ROW ? ColumnText(stmt, 0) : std::string();
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(handle, rc, sql);
        return text;
    }

    // Our statements fail to prepare only when a table of that name has another layout.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc == SQLITE_ERROR) throw Unreadable(Describe(handle, rc, "the preference table has another layout"));
        if (rc != SQLITE_OK) Fail(handle, rc, sql);
        return stmt;
    }

    void Step(sqlite3_stmt* stmt, std::string_view what) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(handle, rc, what);
    }
};

Prefs::Prefs(const std::filesystem::path& path) {
    std::error_code error;
    file = std::filesystem::absolute(path, error);
    if (error) throw PrefsError("preference store path " + path.string() + ": " + error.message());
    // An absolute path never starts with "file:", so SQLite cannot take it for a URI.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) throw PrefsError("cannot create the folder of " + file.string() + ": " + error.message());
    }

    try {
        Open();
    } catch (const Unreadable& unreadable) {
        db.reset();
        MoveAside(unreadable.what());
        Open();
    }
}

Prefs::~Prefs() = default;

void Prefs::Open() {
    auto connection = std::make_unique<Connection>();
    const int rc = sqlite3_open_v2(file.c_str(), &connection->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    if (rc != SQLITE_OK) Fail(connection->handle, rc, "opening " + file.string());
    sqlite3_extended_result_codes(connection->handle, 1);
    if (sqlite3_db_readonly(connection->handle, "main") == 1)
        throw PrefsError("preference store " + file.string() + " is read-only");
    // Another running copy of the game may hold the file for a moment.
    sqlite3_busy_timeout(connection->handle, 5000);

    // Checked before anything is written, so a file moved aside is exactly as it was found.
    const std::string check = connection->QueryText("PRAGMA quick_check");
    if (check != "ok") throw Unreadable("integrity check failed: " + OneLine(check));

    connection->Exec("CREATE TABLE IF NOT EXISTS prefs ("
                     " key TEXT PRIMARY KEY NOT NULL,"
                     " kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
                     " value"
                     ") WITHOUT ROWID");

    connection->get = connection->Prepare("SELECT kind, value FROM prefs WHERE key = ?1");
    connection->has = connection->Prepare("SELECT 1 FROM prefs WHERE key = ?1");
    connection->set = connection->Prepare("INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                                          " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    connection->remove = connection->Prepare("DELETE FROM prefs WHERE key = ?1");
    connection->removeAll = connection->Prepare("DELETE FROM prefs");
    connection->all = connection->Prepare("SELECT key, kind, value FROM prefs ORDER BY key");

    // A write must be on disk when it returns: WAL with a sync at every commit is the cheapest
    // way to get that (about a fifth of the rollback journal's cost).
    if (connection->QueryText("PRAGMA journal_mode=WAL") != "wal")
        Log::Warning("prefs: " + file.string() + " cannot use write-ahead logging; using the rollback journal");
    connection->Exec("PRAGMA synchronous=FULL");
    db = std::move(connection);
}

void Prefs::MoveAside(const std::string& reason) {
    namespace fs = std::filesystem;
    const std::string base = file.string() + ".corrupt-" + FileStamp();
    std::string aside = base;
    for (int n = 1; fs::exists(aside) || fs::exists(aside + "-wal"); ++n) aside = base + "-" + std::to_string(n);

    std::error_code error;
    fs::rename(file, aside, error);
    if (error) throw PrefsError("preference store " + file.string() + " is unreadable (" + reason +
                                ") and cannot be moved aside: " + error.message());
    // A journal left beside it belongs to the old file; replayed into the fresh one it would
    // bring the damage back.
    for (const char* suffix : {"-wal", "-journal"}) {
        const fs::path sibling = file.string() + suffix;
        if (!fs::exists(sibling, error)) continue;
        fs::rename(sibling, aside + suffix, error);
        if (error) throw PrefsError("cannot move " + sibling.string() + " aside: " + error.message());
    }
    fs::remove(file.string() + "-shm", error);

    Log::Error("prefs: " + file.string() + " is not a readable preference database (" + reason + "); moved it to " +
               aside + " and started a new one");
}

bool Prefs::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex);
    StatementUse use{db->has};
    BindText(db->handle, db->has, 1, key);
    const int rc = sqlite3_step(db->has);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db->handle, rc, "looking up a preference");
}

void Prefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex);
    StatementUse use{db->remove};
    BindText(db->handle, db->remove, 1, key);
    db->Step(db->remove, "deleting a preference");
}

void Prefs::DeleteAll() {
    std::lock_guard lock(mutex);
    StatementUse use{db->removeAll};
    db->Step(db->removeAll, "deleting all preferences");
}

namespace {
template <typename T>
T ReadAs(sqlite3* handle, sqlite3_stmt* get, std::string_view key, T def) {
    StatementUse use{get};
    BindText(handle, get, 1, key);
    const int rc = sqlite3_step(get);
    if (rc == SQLITE_DONE) return def;
    if (rc != SQLITE_ROW) Fail(handle, rc, "reading a preference");
    auto value = ColumnValue(get, 0, 1);
    if (!value) return def;
    if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
    return def;
}
} // namespace

int Prefs::GetInt(std::string_view key, int def) const {
    std::lock_guard lock(mutex);
    return ReadAs<int>(db->handle, db->get, key, def);
}

float Prefs::GetFloat(std::string_view key, float def) const {
    std::lock_guard lock(mutex);
    return ReadAs<float>(db->handle, db->get, key, def);
}

std::string Prefs::GetString(std::string_view key, std::string_view def) const {
    std::lock_guard lock(mutex);
    return ReadAs<std::string>(db->handle, db->get, key, std::string(def));
}

void Prefs::SetInt(std::string_view key, int value) { Write(key, Value(value)); }
void Prefs::SetFloat(std::string_view key, float value) { Write(key, Value(value)); }
void Prefs::SetString(std::string_view key, std::string_view value) { Write(key, Value(std::string(value))); }

void Prefs::Write(std::string_view key, const Value& value) {
    std::lock_guard lock(mutex);
    sqlite3_stmt* set = db->set;
    StatementUse use{set};
    BindText(db->handle, set, 1, key);
    int rc = SQLITE_OK;
    if (auto* i = std::get_if<int>(&value)) {
        rc = sqlite3_bind_int(set, 2, KindInt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(set, 3, *i);
    } else if (auto* f = std::get_if<float>(&value)) {
        rc = sqlite3_bind_int(set, 2, KindFloat);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(set, 3, static_cast<double>(*f));
    } else {
        rc = sqlite3_bind_int(set, 2, KindText);
        if (rc == SQLITE_OK) BindText(db->handle, set, 3, std::get<std::string>(value));
    }
    if (rc != SQLITE_OK) Fail(db->handle, rc, "binding a preference");
    // Outside any explicit transaction, the statement commits (and syncs) before step returns.
    db->Step(set, "writing a preference");
}

std::vector<Prefs::Entry> Prefs::Entries() const {
    std::lock_guard lock(mutex);
    StatementUse use{db->all};
    std::vector<Entry> entries;
    for (;;) {
        const int rc = sqlite3_step(db->all);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(db->handle, rc, "listing preferences");
        if (auto value = ColumnValue(db->all, 1, 2)) entries.push_back({ColumnText(db->all, 0), std::move(*value)});
    }
    return entries;
}

} // namespace af
