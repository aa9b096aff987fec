// The ammunition table: the shipped file, lookups by shell name, and the errors of broken files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "VehicleFixture.h"
#include "platform/vehicle/AmmoTable.h"

using namespace af;
using nlohmann::json;

namespace {

// Test names from the cases' own descriptions.
template <typename Info>
std::string CaseName(const Info& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so each other
    // character becomes an underscore: "row not an object" gives row_not_an_object. Two
    // descriptions must not end up the same after this, because names within a suite have to be
    // unique.
    std::string out;
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (char ch : std::string(info.param.what)) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return out;
}

TEST(AmmoTable, ShippedFileHasTheStandardAndTheSpecialShell) {
    auto table = AmmoTable::Load(std::filesystem::path(ARMORFALL_TEST_ASSETS) / "ammo.json");
    // This one is fatal because the lines below dereference rows 0 and 1, and Row answers null for
    // an index outside the table.
    ASSERT_GE(table->Count(), 2);
    EXPECT_TRUE(table->Row(0)->infinityAmmo);
    EXPECT_FALSE(table->Row(1)->infinityAmmo);
    EXPECT_GT(table->Row(1)->price, 0);
    EXPECT_GT(table->Row(1)->damageMultiplier, table->Row(0)->damageMultiplier);
}

TEST(AmmoTable, ShellsFindTheFirstRowNamedLikeTheirCopy) {
    json doc = test::TestAmmoDocument();
    auto table = AmmoTable::FromJson(doc, "ammo.json");
    struct Case {
        const char* objectName;
        int row;  // -1: none
    };
    // Exactly one "(Clone)" has to follow the full projectile name. The bare name, a doubled
    // suffix, a shortened name and an empty one all find nothing.
    for (const Case& c : {Case{"TestShell(Clone)", 0}, Case{"TestPiercer(Clone)", 1}, Case{"TestShell", -1},
                          Case{"TestShell(Clone)(Clone)", -1}, Case{"TestShel(Clone)", -1}, Case{"", -1}}) {
        const AmmoRow* row = table->FindByShellName(c.objectName);
        // Compares addresses, so the lookup has to return the table's own row and not an equal one
        // from elsewhere.
        EXPECT_EQ(row, c.row < 0 ? nullptr : table->Row(c.row)) << c.objectName;
    }
    // The test document has rows 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(table->Row(3), nullptr);
    EXPECT_EQ(table->Row(-1), nullptr);
}

TEST(AmmoTable, OptionalColumnsTakeTheirDefaults) {
    json doc = test::TestAmmoDocument();
    auto table = AmmoTable::FromJson(doc, "ammo.json");
    EXPECT_EQ(table->Row(1)->groundSmoke, "");
    EXPECT_EQ(table->Row(1)->muzzleSmoke, "");
    // A price may default to 0 only for a shell with infinite ammunition; the "limited shell
    // without price" case below shows the other side.
    EXPECT_EQ(table->Row(0)->price, 0);
    EXPECT_EQ(table->Row(0)->groundSmoke, "TestDust");
}

struct BrokenCase {
    const char* what;
    const char* pointer;  // JSON pointer of the value changed ("" replaces the document)
    json value;           // null removes the key
    const char* message;  // expected in the error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenCase. It makes a failing case print its description.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenTable : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTable, IsRefusedWithTheKeyAndWhatWasExpected) {
    const BrokenCase& c = GetParam();
    // Each case breaks its own fresh copy of a valid document, so the one change is the only
    // possible cause of the error.
    json doc = test::TestAmmoDocument();
    json::json_pointer at(c.pointer);
    // The empty pointer means the whole document and has no last key, so it is handled before
    // back() could be called on it. For "/rows/1/price" the parent is "/rows/1" and back() is
    // "price"; erasing by key needs that parent to be an object, not an array. Assigning through a
    // pointer also creates a key that is not there, which is how "velocty" gets in.
    if (std::string(c.pointer).empty())
        doc = c.value;
    else if (c.value.is_null())
        doc[at.parent_pointer()].erase(at.back());
    else
        doc[at] = c.value;
    // Caught by hand because the text is checked as well as the type. An exception of another type
    // leaves the body and fails the test.
    try {
        AmmoTable::FromJson(doc, "ammo.json");
        FAIL() << c.what << ": accepted";
    } catch (const AmmoTableError& e) {
        // A substring is enough, so a case may leave out the file name or the end of the message.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << "\n  got: " << e.what();
    }
}

// To add a case, give one change and the part of the message that names the key. A null value
// always means removal here, so a key that is present but null cannot be expressed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTable,
    ::testing::Values(
        BrokenCase{"not an object", "", json::array(), "ammo.json: expected an object"},
        BrokenCase{"no rows", "/rows", nullptr, "ammo.json.rows: missing"},
        BrokenCase{"empty rows", "/rows", json::array(), "ammo.json.rows: expected a non-empty array"},
        BrokenCase{"row not an object", "/rows/1", 7, "ammo.json.rows[1]: expected an object"},
        BrokenCase{"velocity as text", "/rows/1/velocity", "fast", "rows[1].velocity: expected a whole number"},
        BrokenCase{"velocity fractional", "/rows/0/velocity", 150.5, "rows[0].velocity: expected a whole number"},
        BrokenCase{"velocity zero", "/rows/0/velocity", 0, "rows[0].velocity: expected a whole number from 1"},
        BrokenCase{"recoil negative", "/rows/0/recoilForce", -1, "rows[0].recoilForce: expected a whole number"},
        BrokenCase{"projectile missing", "/rows/2/projectile", nullptr, "rows[2].projectile: missing"},
        BrokenCase{"projectile empty", "/rows/0/projectile", "", "rows[0].projectile: expected a non-empty text"},
        BrokenCase{"projectile with a path", "/rows/0/projectile", "Shells/Ap", "rows[0].projectile: expected a template name without '/'"},
        BrokenCase{"projectile used twice", "/rows/1/projectile", "TestShell", "rows[1].projectile: 'TestShell' is already the shell of rows[0]"},
        BrokenCase{"explosion radius negative", "/rows/0/explosionRadius", -2, "rows[0].explosionRadius: expected a number"},
        BrokenCase{"life time zero", "/rows/0/lifeTimeOfTheProjectile", 0, "rows[0].lifeTimeOfTheProjectile"},
        BrokenCase{"infinite flag as number", "/rows/0/infinityAmmo", 1, "rows[0].infinityAmmo: expected true or false"},
        BrokenCase{"limited shell without price", "/rows/1/price", nullptr, "rows[1].price: expected a price of at least 1"},
        BrokenCase{"smoke as number", "/rows/0/muzzleSmoke", 3, "rows[0].muzzleSmoke: expected a text"},
        BrokenCase{"misspelt key", "/rows/0/velocty", 100, "rows[0].velocty: unknown key"},
        BrokenCase{"damage bonus not a number", "/rows/1/damageMultiplier", "lots", "rows[1].damageMultiplier: expected a number"}),
    [](const auto& info) { return CaseName(info); });

TEST(AmmoTable, UnreadableAndMalformedFilesNameTheFile) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::path(::testing::TempDir()) / ("armorfall-ammo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "ammo.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load reads it. The array and the object are left open, which makes it invalid JSON.
    std::ofstream(file) << "{ \"rows\": [ ";
    EXPECT_THROW(
        {
            try {
                AmmoTable::Load(file);
            } catch (const AmmoTableError& e) {
                EXPECT_NE(std::string(e.what()).find("ammo.json: not valid JSON"), std::string::npos) << e.what();
                // Rethrown so that EXPECT_THROW still sees the exception: the inner catch checks
                // the message, the outer macro the type.
                throw;
            }
        },
        AmmoTableError);
    std::filesystem::remove_all(dir);
    // The directory has just been removed, so this load meets a file that cannot be opened, not
    // one with bad contents.
    EXPECT_THROW(AmmoTable::Load(dir / "missing.json"), AmmoTableError);
}

}  // namespace
