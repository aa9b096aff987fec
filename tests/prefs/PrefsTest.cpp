/*
 * Tests the SQLite-backed preference store through its public calls and, where those can't show
 * enough, through the file itself. Most tests open a store on the fixture's path, write, and read
 * back, often from a second store opened after the first has closed, which proves the data reached
 * the disk. The later tests prepare the file before the store opens it: foreign rows, damaged
 * contents and paths that can't be opened. They separate three outcomes: the default for a bad
 * row, a fresh store for a bad file, and an exception for a bad path.
 */
#include "platform/engine/prefs/Prefs.h"

#include "platform/engine/Log.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <unistd.h>

namespace af {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before a store opens it.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The files a store has moved aside in `folder`.
std::vector<fs::path> AsideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    // Looks only at the folder itself, not below it, and in no set order, so callers should rely
    // on the count and not on positions.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
    return found;
}

// Runs SQL on the file behind the store's back.
void RawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed, and the database is closed before the
    // result is asserted, because a failed ASSERT returns from here at once.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

class PrefsTest : public ::testing::Test {
protected:
    // `folder` must stay above `file`, whose initializer uses it. No store is opened here, so each
    // test decides what the file holds before the first one opens.
    ScratchFolder folder;
    fs::path file = folder / "prefs.sqlite";
};

// Each kind reads back as itself and as the default when asked for as another kind.
TEST_F(PrefsTest, KindsReadBackOnlyAsTheirOwnKind) {
    Prefs prefs(file);
    prefs.SetInt("i", -42);
    prefs.SetFloat("f", 2.5f);
    prefs.SetString("s", "seven");

    EXPECT_EQ(prefs.GetInt("i", 1), -42);
    EXPECT_EQ(prefs.GetFloat("f", 1.0f), 2.5f);
    EXPECT_EQ(prefs.GetString("s", "d"), "seven");

    EXPECT_EQ(prefs.GetFloat("i", 9.5f), 9.5f);
    EXPECT_EQ(prefs.GetString("i", "d"), "d");
    EXPECT_EQ(prefs.GetInt("f", 7), 7);
    EXPECT_EQ(prefs.GetString("f", "d"), "d");
    EXPECT_EQ(prefs.GetInt("s", 7), 7);
    EXPECT_EQ(prefs.GetFloat("s", 9.5f), 9.5f);
}

TEST_F(PrefsTest, AbsentKeysGiveTheDefaultAndStayAbsent) {
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("missing", 5), 5);
    EXPECT_EQ(prefs.GetFloat("missing", 5.5f), 5.5f);
    EXPECT_EQ(prefs.GetString("missing", "five"), "five");
    EXPECT_FALSE(prefs.HasKey("missing"));
    EXPECT_TRUE(prefs.Entries().empty());
}

TEST_F(PrefsTest, WritingAnotherKindReplacesTheValue) {
    Prefs prefs(file);
    prefs.SetInt("k", 3);
    prefs.SetString("k", "now text");
    EXPECT_EQ(prefs.GetInt("k", -1), -1);
    EXPECT_EQ(prefs.GetString("k", ""), "now text");
    prefs.SetFloat("k", 0.25f);
    EXPECT_EQ(prefs.GetString("k", "d"), "d");
    EXPECT_EQ(prefs.GetFloat("k", 0.0f), 0.25f);
    // Kinds share one set of keys: three writes of "k" leave one entry, not one for each kind.
    ASSERT_EQ(prefs.Entries().size(), 1u);
}

TEST_F(PrefsTest, ExtremeIntsRoundTrip) {
    Prefs prefs(file);
    for (int value : {INT_MIN, -1, 0, 1, INT_MAX}) {
        prefs.SetInt("n", value);
        EXPECT_EQ(prefs.GetInt("n", 12345), value);
    }
}

// Floats are 32-bit: every value must come back bit for bit (NaN only as a NaN).
TEST_F(PrefsTest, FloatsRoundTripExactly) {
    // Compared as bits because -0.0f == 0.0f would hide a lost sign. FLT_TRUE_MIN is the smallest
    // subnormal, which a flush to zero would lose.
    const float values[] = {0.0f,     -0.0f,   0.1f, -1234.5678f, FLT_MIN, FLT_TRUE_MIN, FLT_MAX, -FLT_MAX,
                            INFINITY, -INFINITY};
    Prefs prefs(file);
    for (float value : values) {
        prefs.SetFloat("x", value);
        EXPECT_EQ(std::bit_cast<uint32_t>(prefs.GetFloat("x", 99.0f)), std::bit_cast<uint32_t>(value)) << value;
    }
    prefs.SetFloat("x", std::numeric_limits<float>::quiet_NaN());
    // A NaN is not equal even to itself, and its bits are not promised, so only its being a NaN is
    // checked.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("x", 99.0f)));
    EXPECT_EQ(prefs.GetInt("x", 3), 3) << "a NaN is still a float, not an absent or int value";
}

TEST_F(PrefsTest, TextsKeepEveryByte) {
    // The text with an inner NUL is given its length of 10, as building it from the literal alone
    // would stop after "nul". The long text is 1 MiB.
    const std::string values[] = {
        "", std::string("nul\0inside", 10), "ünïcødé ✓", "line\nbreak", std::string(1 << 20, 'z'),
        "\xff\xfe not utf-8",
    };
    Prefs prefs(file);
    for (const auto& value : values) {
        prefs.SetString("t", value);
        EXPECT_EQ(prefs.GetString("t", "default"), value);
    }
}

// Keys go to SQL only as bound values: none of these may reach another key or the table.
TEST_F(PrefsTest, HostileKeysAreJustKeys) {
    // Each key's value is its index, so two keys that were taken for one would show up as a wrong
    // number. The 7-byte "nul\0key" and the 3-byte "nul" would merge if keys were cut at the NUL.
    const std::string keys[] = {
        "a'; DROP TABLE x; --", "a'; DROP TABLE prefs; --", "' OR '1'='1", "\"", "%", "_", "*", "",
        std::string("nul\0key", 7), std::string("nul", 3), "?1", "ключ",
    };
    {
        Prefs prefs(file);
        for (size_t i = 0; i < std::size(keys); ++i) prefs.SetInt(keys[i], static_cast<int>(i));
    }
    Prefs prefs(file);
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(prefs.GetInt(keys[i], -1), static_cast<int>(i)) << i;

    // Pasted into SQL, the first key would make the condition true for each row, and "%" would
    // match each key in a LIKE. Just two of the 12 entries may go, leaving 10, among them "_" with
    // its index 5.
    prefs.DeleteKey("' OR '1'='1");
    prefs.DeleteKey("%");
    EXPECT_FALSE(prefs.HasKey("' OR '1'='1"));
    EXPECT_FALSE(prefs.HasKey("%"));
    EXPECT_EQ(prefs.Entries().size(), std::size(keys) - 2);
    EXPECT_EQ(prefs.GetInt("_", -1), 5);
}

TEST_F(PrefsTest, DeleteKeyRemovesOnlyThatKey) {
    Prefs prefs(file);
    prefs.SetInt("keep", 1);
    prefs.SetString("drop", "x");
    prefs.DeleteKey("drop");
    // Deleting a key that is absent does nothing and raises no error.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("drop"));
    EXPECT_EQ(prefs.GetString("drop", "gone"), "gone");
    EXPECT_EQ(prefs.GetInt("keep", 0), 1);
}

TEST_F(PrefsTest, DeleteAllEmptiesTheStoreForGood) {
    {
        Prefs prefs(file);
        prefs.SetInt("a", 1);
        prefs.SetFloat("Gold", 350.0f);
        prefs.SetString("c", "x");
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_TRUE(prefs.Entries().empty());
        prefs.SetFloat("Gold", 350.0f); // what a data clear does next
    }
    // Reopening shows that the deletion reached the file, and that a value written after it is not
    // lost with the rest.
    Prefs reopened(file);
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_FALSE(reopened.HasKey("c"));
    EXPECT_EQ(reopened.GetFloat("Gold", 0.0f), 350.0f);
}

TEST_F(PrefsTest, ValuesSurviveReopening) {
    {
        Prefs prefs(file);
        prefs.SetInt("i", 7);
        prefs.SetFloat("f", 1.5f);
        prefs.SetString("s", "kept");
    }
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("i", 0), 7);
    EXPECT_EQ(prefs.GetFloat("f", 0.0f), 1.5f);
    EXPECT_EQ(prefs.GetString("s", ""), "kept");
    const auto entries = prefs.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // Entries come back ordered by key, f, i, s, although they were written as i, f, s. std::get
    // throws if an entry holds another kind.
    EXPECT_EQ(entries[0].key, "f");
    EXPECT_EQ(std::get<float>(entries[0].value), 1.5f);
    EXPECT_EQ(std::get<int>(entries[1].value), 7);
    EXPECT_EQ(std::get<std::string>(entries[2].value), "kept");
}

// A process that ends right after a write (no destructor, no close) must not lose it.
TEST_F(PrefsTest, WriteIsStoredWhenItReturns) {
    // The statement runs in a child process, and _exit skips the destructor of the store. The
    // parent opens the file only afterwards, so it sees just what the child had stored by then.
    EXPECT_EXIT(
        {
            Prefs prefs(file);
            prefs.SetInt("Gold", 1234);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("Gold", -1), 1234);
}

TEST_F(PrefsTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    Prefs game(file);
    Prefs tool(file);
    game.SetInt("n", 1);
    EXPECT_EQ(tool.GetInt("n", 0), 1);
    tool.SetInt("n", 2);
    // `game` wrote 1 itself, so a copy kept in memory would give 1 here. Reads must see what the
    // other store has written.
    EXPECT_EQ(game.GetInt("n", 0), 2);
}

TEST_F(PrefsTest, CreatesItsFolder) {
    const fs::path nested = folder / "a" / "b" / "prefs.sqlite";
    Prefs prefs(nested);
    prefs.SetInt("x", 1);
    EXPECT_TRUE(fs::exists(nested));
}

// Rows the store never writes (a hand-edited or foreign file) read as the default.
TEST_F(PrefsTest, ImplausibleRowsReadAsTheDefault) {
    { Prefs prefs(file); }
    // The store opened and closed above has created the table. 9999999999 is beyond INT_MAX
    // (2147483647) and 1e300 beyond FLT_MAX (about 3.4e38); the other two rows hold a value that
    // does not fit their kind. Entries leaves out all four.
    RawExec(file, "INSERT INTO prefs VALUES ('big', 0, 9999999999);"
                  "INSERT INTO prefs VALUES ('textAsInt', 0, 'x');"
                  "INSERT INTO prefs VALUES ('hugeFloat', 1, 1e300);"
                  "INSERT INTO prefs VALUES ('intAsText', 2, 5);");
    Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("big", -1), -1);
    EXPECT_EQ(prefs.GetInt("textAsInt", -1), -1);
    EXPECT_EQ(prefs.GetFloat("hugeFloat", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("intAsText", "d"), "d");
    EXPECT_TRUE(prefs.Entries().empty());
}

// `spoil` leaves a file at the given path that a store can't use. It runs before the test opens
// its own store there.
struct UnreadableCase {
    const char* name;
    std::function<void(const fs::path&)> spoil;
};

// Writes 400 values of 100 bytes, 40000 bytes in all, so the file is well above the sizes the
// cases below assert. The store is closed on return, before its bytes are read.
void FillAndClose(const fs::path& file) {
    Prefs prefs(file);
    for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(100, 'v'));
}

// The cases differ in how far the file still looks right: no database at all, a good start with
// damaged pages, a file cut short, and a sound database whose table has other columns.
const UnreadableCase unreadableCases[] = {
    {"NotADatabase", [](const fs::path& f) { WriteFile(f, std::string(4096, 'G') + "this is not a database"); }},
    {"PagesOverwritten",
     [](const fs::path& f) {
         FillAndClose(f);
         std::string bytes = ReadFile(f);
         ASSERT_GT(bytes.size(), 12288u);
         // Bytes 4096 to 12287 are overwritten, while the start of the file, with SQLite's header,
         // stays intact. The damage lies beyond what a check of the header would find.
         for (size_t i = 4096; i < 12288; ++i) bytes[i] = static_cast<char>(0xA5);
         WriteFile(f, bytes);
     }},
    {"Truncated",
     [](const fs::path& f) {
         FillAndClose(f);
         std::string bytes = ReadFile(f);
         ASSERT_GT(bytes.size(), 10000u);
         // The extra 100 bytes put the cut inside a page: a file of 49152 bytes would end at
         // 24676.
         WriteFile(f, bytes.substr(0, bytes.size() / 2 + 100));
     }},
    {"ForeignLayout", [](const fs::path& f) { RawExec(f, "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2);"); }},
};

class PrefsUnreadableFileTest : public PrefsTest, public ::testing::WithParamInterface<UnreadableCase> {};

// The bad file is kept beside the store for inspection, the game gets a working empty store.
TEST_P(PrefsUnreadableFileTest, IsMovedAsideAndAFreshStoreStarts) {
    // A failed ASSERT inside `spoil` only returns from the lambda. Without this wrapper the test
    // would go on with a file that was not spoiled.
    ASSERT_NO_FATAL_FAILURE(GetParam().spoil(file));
    // Read before the store opens, because afterwards this path holds the fresh database.
    const std::string spoiled = ReadFile(file);

    // Set up before the store, since the message is logged while the store is being constructed.
    LogCapture log;
    {
        Prefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("key1"));
        EXPECT_TRUE(prefs.Entries().empty());
        prefs.SetInt("after", 5);
    }
    EXPECT_TRUE(log.Contains("is not a readable preference database")) << ::testing::PrintToString(log.Lines());

    const auto aside = AsideFiles(folder.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadFile(aside[0]) == spoiled) << "the file moved aside must be the one found";

    Prefs reopened(file);
    EXPECT_EQ(reopened.GetInt("after", 0), 5);
    EXPECT_EQ(AsideFiles(folder.Path()).size(), 1u) << "a sound file must not be moved aside";
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsUnreadableFileTest, ::testing::ValuesIn(unreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, SecondUnreadableFileGetsItsOwnAsideName) {
    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        // The second round overwrites the sound store that the first one left. The rounds follow
        // at once, so the aside name must differ even for files moved moments apart, or the first
        // would be lost.
        WriteFile(file, "garbage round " + std::string(4096, static_cast<char>('0' + round)));
        Prefs prefs(file);
    }
    EXPECT_EQ(AsideFiles(folder.Path()).size(), 2u);
}

// Only a damaged file is moved aside; a path that cannot be opened at all is an error.
TEST_F(PrefsTest, UnopenablePathThrowsAndMovesNothing) {
    // A directory stands where the database file should be. Moving it aside as damaged would take
    // away a folder that is not the store's.
    fs::create_directories(file);
    EXPECT_THROW(Prefs{file}, PrefsError);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(AsideFiles(folder.Path()).empty());

    // Here the parent is a plain file, so the store's folder can't be created.
    WriteFile(folder / "plain", "x");
    EXPECT_THROW(Prefs{folder / "plain" / "prefs.sqlite"}, PrefsError);
}

} // namespace
} // namespace af
