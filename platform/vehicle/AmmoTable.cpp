/*
 * Turns the JSON ammunition document into checked rows and finds a row again by index or by a
 * shell object's name. Load opens and parses the file, then passes the document to FromJson, which
 * reads the rows in file order through a DataReader each. The first bad value ends the load, so a
 * caller gets a complete table or an AmmoTableError, never a partial table.
 */
#include "AmmoTable.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "DataReader.h"
#include "platform/engine/Engine.h"

namespace af {
namespace {

// A shell template name must be a plain name: the engine names a copy after the last part of
// the template's path, and a shell finds its row by that copy's name.
void CheckTemplateName(const DataReader& row, std::string_view key, const std::string& name) {
    if (name.find('/') != std::string::npos)
        row.Fail(key, "expected a template name without '/', got '" + name + "'");
}

AmmoRow ReadRow(const DataReader& r) {
    // A key added to the row must be listed here as well as read below, or files that use it are
    // refused.
    r.OnlyKeys({"name", "projectile", "velocity", "recoilForce", "explosionPrefab", "explosionForce",
                "explosionRadius", "lifeTimeOfTheProjectile", "fireSound", "groundSmoke", "muzzleSmoke",
                "damageMultiplier", "infinityAmmo", "price"});
    AmmoRow row;
    row.name = r.Text("name");
    row.projectile = r.Text("projectile");
    CheckTemplateName(r, "projectile", row.projectile);
    row.velocity = r.Integer("velocity", 1, 5000);
    row.recoilForce = r.Integer("recoilForce", 0, 10000000);
    row.explosionPrefab = r.Text("explosionPrefab");
    row.explosionForce = r.Number("explosionForce", 0, 1e9f);
    row.explosionRadius = r.Number("explosionRadius", 0, 100);
    row.lifeTimeOfTheProjectile = r.Integer("lifeTimeOfTheProjectile", 1, 60);
    row.fireSound = r.Text("fireSound");
    row.groundSmoke = r.OptionalText("groundSmoke");
    row.muzzleSmoke = r.OptionalText("muzzleSmoke");
    row.damageMultiplier = r.Number("damageMultiplier", 0, 100000);
    row.infinityAmmo = r.Flag("infinityAmmo");
    row.price = r.OptionalInteger("price", 0, 0, 1000000);
    // A left-out price reads as 0, so a limited shell without a price also fails here.
    if (!row.infinityAmmo && row.price < 1) r.Fail("price", "expected a price of at least 1 for shells that run out");
    return row;
}

} // namespace

std::unique_ptr<AmmoTable> AmmoTable::Load(const std::filesystem::path& file) {
    std::string source = file.filename().string();
    std::ifstream in(file);
    if (!in) throw AmmoTableError(source + ": cannot be read (" + file.string() + ")");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw AmmoTableError(source + ": not valid JSON (" + e.what() + ")");
    }
    return FromJson(document, source);
}

// Field checks throw DataError; it is rethrown with the same text, so callers have one error type
// to catch.
std::unique_ptr<AmmoTable> AmmoTable::FromJson(const nlohmann::json& document, std::string_view source) {
    auto table = std::make_unique<AmmoTable>();
    try {
        DataReader top(document, std::string(source));
        top.OnlyKeys({"rows"});
        const auto& rows = top.Array("rows");
        for (size_t i = 0; i < rows.size(); ++i) {
            DataReader r(rows[i], top.Key("rows") + "[" + std::to_string(i) + "]");
            AmmoRow row = ReadRow(r);
            // Runs before the row is moved into the table, so it is compared with earlier rows and
            // not with itself. Unique names leave FindByShellName at most one match.
            for (size_t j = 0; j < table->rows.size(); ++j)
                if (table->rows[j].projectile == row.projectile)
                    r.Fail("projectile", "'" + row.projectile + "' is already the shell of rows[" + std::to_string(j) +
                                             "]; a shell finds its row by that name");
            table->rows.push_back(std::move(row));
        }
    } catch (const DataError& e) {
        throw AmmoTableError(e.what());
    }
    return table;
}

// The sign is tested before the cast, which would turn -1 into a huge index. The pointer leads
// into the table's own storage and must not outlive it.
const AmmoRow* AmmoTable::Row(int index) const {
    return index >= 0 && index < Count() ? &rows[static_cast<size_t>(index)] : nullptr;
}

const AmmoRow* AmmoTable::FindByShellName(std::string_view objectName) const {
    constexpr std::string_view suffix = "(Clone)";
    // The length test rules out longer names that share the start: for "Shell", "ShellHE(Clone)"
    // begins and ends correctly but has 14 characters instead of 12.
    for (const AmmoRow& row : rows)
        if (objectName.size() == row.projectile.size() + suffix.size() && objectName.starts_with(row.projectile) &&
            objectName.ends_with(suffix))
            return &row;
    return nullptr;
}


} // namespace af
