#pragma once
// The tank templates: one authored file per tank in assets/tanks/ ("<tank name>.json"), checked
// at load, and the engine templates built from them: "Prefabs/Tanks/<name>" (the tank),
// "Prefabs/Wrecks/<name> Wreck" (what is left after it is destroyed), the shells, explosions and smoke
// named by assets/ammo.json, and "WoodSplinters". Every error names the file, the key and what
// was expected, e.g. "Tiger.json: wheels.stiffness: too soft for a tank of 57000 kg ...".
//
// A tank copy is built as:
//   <name>(Clone)      Body, hull collider, DriveController, GunController (+ the game's hook)
//     Hull             hull mesh
//     Turret           turret collider and mesh (turned by the gun)
//       Gun            mantlet mesh (raised and lowered by the gun)
//         Barrel       barrel mesh
//         BarrelOutlet where shells appear
//     LeftTrack        track mesh with animated links, TrackMover, road wheels
//     RightTrack
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Math.h"
#include "platform/visual/Rgba.h"

namespace af {
class AmmoTable;
class Engine;
class Object;
struct AmmoRow;
}

class TankTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tank as authored. Lengths in metres, masses in kilograms, angles in degrees.
struct TankDefinition {
    std::string name;          // the catalogue's tank name, also the file's name
    std::string side;          // "AntiNazy" or "Nazy"
    float mass = 30000;
    float engineForce = 120000;  // N at the tracks
    float maxSpeed = 40;         // km/h until the game writes the tank's statistics
    float turnRate = 40;         // deg/s on the spot
    float centreOfMassHeight = 0.35f;  // share of the hull's height

    struct Hull {
        af::Vec3 size{3, 1.2f, 6};   // width, height, length
        af::Vec3 offset{0, 0.05f, 0};  // of the hull's bottom centre from the root (the wheels' anchors)
        float glacis = 0.6f;     // how far the top front edge sits behind the bottom one
        float rearSlope = 0.3f;  // the same at the back
        float sideSlope = 0.1f;  // how much narrower the top is on each side
    } hull;

    struct Turret {
        af::Vec3 size{2, 0.8f, 2.4f};
        af::Vec3 offset{0, 0, 0.2f};  // of the turret's bottom centre from the hull's top centre
        float taper = 0.2f;           // how much smaller the top is on each side
        float rotationSpeed = 30;     // deg/s
    } turret;

    struct Gun {
        float length = 3.5f;
        float radius = 0.08f;
        af::Vec3 offset{0, 0.4f, 1.2f};  // of the trunnion from the turret's bottom centre
        float minElevation = -6;
        float maxElevation = 20;
        float elevationSpeed = 8;
    } gun;

    struct Wheels {
        int perSide = 6;
        float spacing = 1.0f;     // between road wheel centres
        float offsetZ = 0;        // of the wheel group's centre
        float gauge = 2.5f;       // between the tracks' centres
        float radius = 0.35f;
        float restLength = 0.35f;
        float stiffness = 250000;  // N/m per wheel
        float damping = 28000;     // N·s/m per wheel
        float trackWidth = 0.5f;
    } wheels;

    int trackFrames = 4;  // frames of the track animation loop

    struct Colours {
        af::Rgba hull = af::Rgba::Bytes(80, 90, 60);
        af::Rgba turret = af::Rgba::Bytes(84, 94, 63);
        af::Rgba tracks = af::Rgba::Bytes(45, 42, 38);
    } colours;

    struct Wreck {
        af::Rgba colour = af::Rgba::Bytes(40, 36, 32);
        float turretYaw = 25;   // how the blast left the turret turned
        float turretTilt = 8;   // and tipped
        bool smoke = true;
    } wreck;

    // Sag of the springs under the tank's weight, metres.
    float StaticSag() const;
};

struct TankTemplateHooks {
    // After a tank copy is built (the game adds its TankController and the rest here).
    std::function<void(af::Object& root, const TankDefinition&)> onTankBuilt;
    // After a shell copy is built (the game adds its Projectile here).
    std::function<void(af::Object& shell, const af::AmmoRow&)> onShellBuilt;
};

class TankTemplates {
public:
    static constexpr std::string_view Folder = "tanks";
    static constexpr std::string_view TankPrefix = "Prefabs/Tanks/";
    static constexpr std::string_view WreckPrefix = "Prefabs/Wrecks/";
    static constexpr std::string_view WoodSplinters = "WoodSplinters";
    static constexpr std::string_view ModelPrefix = "Prefabs/Models/";
    // The shells' colliders, m: the standard shell's and the one of a row that runs out.
    static constexpr float StandardShellRadius = 0.09f;
    static constexpr float SpecialShellRadius = 0.07f;

    static std::string TankTemplate(std::string_view tankName) { return std::string(TankPrefix) + std::string(tankName); }
    // "<name> Wreck", so that a wreck's copy is not named like the tank's.
    static std::string WreckTemplate(std::string_view tankName) {
        return std::string(WreckPrefix) + std::string(tankName) + " Wreck";
    }

    // The tank's look alone (hull, turret, gun, tracks and wheels; no body, collider, drive or
    // gun controller): the garage's stand shows it, the garage's pictures are drawn from it.
    static std::string ModelTemplate(std::string_view tankName) { return std::string(ModelPrefix) + std::string(tankName); }
    static af::Object* BuildModel(af::Engine& engine, const TankDefinition& definition);

    // One file, checked; throws TankTemplateError.
    static TankDefinition Load(const std::filesystem::path& file);
    // `source` is the file's name: it starts every message and must be "<name>.json".
    static TankDefinition FromJson(const nlohmann::json& document, std::string_view source);

    // Every assets/tanks/*.json, checked, in file-name order; throws TankTemplateError.
    static std::vector<TankDefinition> LoadAll(const std::filesystem::path& assetFolder);

    // Reads assets/ammo.json and every assets/tanks/*.json and registers all the templates
    // above on the engine; installs the ammunition table as the engine's (kept alive by the
    // templates). Returns the tanks in file-name order. Throws TankTemplateError, having
    // registered nothing, when a file is broken.
    static std::vector<TankDefinition> RegisterAll(af::Engine& engine, const std::filesystem::path& assetFolder,
                                                   TankTemplateHooks hooks = {});
};
