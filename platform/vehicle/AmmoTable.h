#pragma once
// The ammunition table every gun shares: one row per shell type, loaded once from
// assets/ammo.json and checked at load. Guns hold the index of their selected row; shells find
// their row by their object's name (a copy of template "X" is called "X(Clone)").
//
// File format: {"rows": [ {row}, ... ]} with the keys of AmmoRow below; "groundSmoke",
// "muzzleSmoke" and "price" may be left out. Every error names the file and the key, e.g.
// "ammo.json: rows[1].velocity: expected an integer above 0".
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace af {

class Engine;

struct AmmoRow {
    std::string name;                 // what the interface calls it
    std::string projectile;           // shell template; a plain name, so that copies are "<name>(Clone)"
    int velocity = 0;                 // m/s given to the shell along the barrel
    int recoilForce = 0;              // N·s pushed back into the tank
    std::string explosionPrefab;      // template spawned where the shell ends
    float explosionForce = 0;         // N at the centre of the blast
    float explosionRadius = 0;        // m over which the push falls off
    int lifeTimeOfTheProjectile = 0;  // s before a shell that hit nothing explodes
    std::string fireSound;            // key of the sound played at the shot
    std::string groundSmoke;          // template at the tank's feet; empty: none
    std::string muzzleSmoke;          // template at the barrel outlet; empty: none
    float damageMultiplier = 0;       // added to the tank's damage
    bool infinityAmmo = false;        // never runs out
    int price = 0;                    // gold for one set in the shop; 0 for infinite shells
};

class AmmoTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shared table is a service of the engine (Engine::AdoptService<AmmoTable>), which guns use
// when none was handed to them.
class AmmoTable {
public:
    static constexpr std::string_view FileName = "ammo.json";

    // Reads and checks the file; throws AmmoTableError.
    static std::unique_ptr<AmmoTable> Load(const std::filesystem::path& file);
    // The same for a parsed document; `source` starts every error message.
    static std::unique_ptr<AmmoTable> FromJson(const nlohmann::json& document, std::string_view source);

    const std::vector<AmmoRow>& Rows() const { return rows; }
    int Count() const { return static_cast<int>(rows.size()); }
    // nullptr when the index is outside the table.
    const AmmoRow* Row(int index) const;
    // The first row, in table order, whose projectile name followed by "(Clone)" is `objectName`.
    const AmmoRow* FindByShellName(std::string_view objectName) const;

private:
    std::vector<AmmoRow> rows;
};

} // namespace af
