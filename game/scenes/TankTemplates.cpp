/*
 * Turns authored tank files and the ammunition table into templates the engine can copy. JSON
 * passes through the Read functions, which check each part against the parts read before it and
 * yield a TankDefinition; RegisterAll then wraps the Build functions in closures that make a tank,
 * wreck, model, shell or effect on demand. Tank, wreck and model share the same block, turret and
 * track builders, so their proportions agree. Files are loaded and checked before the engine is
 * touched, and reading errors surface as TankTemplateError.
 */
#include "TankTemplates.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/combat/TrackMover.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DataReader.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/ParticleEmitter.h"

using af::DataReader;
using af::Object;
using af::Rgba;
using af::Vec3;

namespace {

// Serves both the checks here and StaticSag, so the height at which the wheels are drawn depends
// on it too.
constexpr float Gravity = 9.81f;
// Every tank must be able to climb this, from standing.
constexpr float SteepestClimb = 15 * af::DegToRad;
// Effects and shells that nobody removes go after this long.
constexpr float EffectLifetime = 3;

// Default stream formatting keeps messages short: at most six significant digits and no trailing
// zeros, so 0.35 gives "0.35" where std::to_string would give "0.350000".
std::string Format(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Files give colours as three components from 0 to 255; Rgba holds 0 to 1, so 51 becomes 0.2.
// Alpha is fixed at opaque.
Rgba Colour(const DataReader& r, std::string_view key) {
    Vec3 c = r.Vector(key, 0, 255);
    return {c.x / 255.0f, c.y / 255.0f, c.z / 255.0f, 1};
}

// ---- reading and checking -------------------------------------------------------------------

void ReadHull(const DataReader& r, TankDefinition::Hull& hull) {
    r.OnlyKeys({"size", "offset", "glacis", "rearSlope", "sideSlope"});
    hull.size = r.Vector("size", 0.5f, 12);
    hull.offset = r.Vector("offset", -3, 3);
    // The slope limits depend on the size just read. At most 0.4 of the length goes at each end
    // and 0.3 of the width at each side, so the top face keeps at least a fifth of the length and
    // two fifths of the width and Block never folds over itself.
    hull.glacis = r.Number("glacis", 0, hull.size.z * 0.4f);
    hull.rearSlope = r.Number("rearSlope", 0, hull.size.z * 0.4f);
    hull.sideSlope = r.Number("sideSlope", 0, hull.size.x * 0.3f);
    // The road wheels' rays start at the root's origin; inside the hull they would find it.
    if (hull.offset.y < 0.02f) r.Fail("offset", "expected a height of at least 0.02: the hull must sit above the wheels' anchors");
}

// Needs the finished hull for the width check, so Read calls it after ReadHull.
void ReadTurret(const DataReader& r, TankDefinition::Turret& turret, const TankDefinition::Hull& hull) {
    r.OnlyKeys({"size", "offset", "taper", "rotationSpeed"});
    turret.size = r.Vector("size", 0.3f, 6);
    turret.offset = r.Vector("offset", -4, 4);
    // The taper applies to all four sides, hence the limit from the shorter one: 0.3 on each side
    // leaves at least 0.4 of it at the top.
    turret.taper = r.Number("taper", 0, std::min(turret.size.x, turret.size.z) * 0.3f);
    turret.rotationSpeed = r.Number("rotationSpeed", 1, 180);
    if (turret.size.x > hull.size.x) r.Fail("size", "expected a turret no wider than the hull (" + Format(hull.size.x) + " m)");
}

// Uses def.turret, which must already be filled in.
void ReadGun(const DataReader& r, TankDefinition::Gun& gun, const TankDefinition& def) {
    r.OnlyKeys({"length", "radius", "offset", "minElevation", "maxElevation", "elevationSpeed"});
    gun.length = r.Number("length", 0.5f, 10);
    gun.radius = r.Number("radius", 0.02f, 0.3f);
    gun.offset = r.Vector("offset", -4, 4);
    gun.minElevation = r.Number("minElevation", -30, 0);
    gun.maxElevation = r.Number("maxElevation", 0, 60);
    gun.elevationSpeed = r.Number("elevationSpeed", 1, 60);
    // Shells appear at the outlet: it must be clear of the tank's own turret.
    float turretReach = std::hypot(def.turret.size.x, def.turret.size.z) * 0.5f;
    // The reach is half the diagonal of the turret's footprint, its farthest corner from the
    // centre. With the default 2 by 2.4 m turret that is about 1.56 m; adding 0.2 and taking off
    // the trunnion's 1.2 m leaves a barrel of at least 0.56 m.
    if (gun.offset.z + gun.length < turretReach + 0.2f)
        r.Fail("length", "expected the barrel to reach at least " + Format(turretReach + 0.2f - gun.offset.z) +
                             " m beyond the trunnion, past the turret");
    if (gun.offset.y < gun.radius) r.Fail("offset", "expected the trunnion above the turret's floor");
}

// Reads def.mass and def.hull, so both must be set before the call. The springs are checked as a
// simple mass on a spring, with the tank's weight shared evenly by all wheels.
void ReadWheels(const DataReader& r, TankDefinition::Wheels& w, const TankDefinition& def) {
    r.OnlyKeys({"perSide", "spacing", "offsetZ", "gauge", "radius", "restLength", "stiffness", "damping", "trackWidth"});
    w.perSide = r.Integer("perSide", 2, 12);
    w.spacing = r.Number("spacing", 0.2f, 3);
    w.offsetZ = r.OptionalNumber("offsetZ", 0, -2, 2);
    w.gauge = r.Number("gauge", 1, def.hull.size.x);
    w.radius = r.Number("radius", 0.1f, 1.2f);
    w.restLength = r.Number("restLength", 0.05f, 1.5f);
    w.stiffness = r.Number("stiffness", 1000, 1e8f);
    w.damping = r.Number("damping", 0, 1e7f);
    w.trackWidth = r.Number("trackWidth", 0.2f, 1.2f);
    // The span runs between the centres of the first and last wheel, so there is one gap fewer
    // than wheels: six wheels 1 m apart span 5 m.
    float span = static_cast<float>(w.perSide - 1) * w.spacing;
    if (span > def.hull.size.z) r.Fail("spacing", "the road wheels span " + Format(span) + " m, more than the hull's length");

    int count = 2 * w.perSide;
    float perWheel = def.mass / static_cast<float>(count);
    // Load over stiffness. With the defaults, 30000 kg on 12 wheels is 2500 kg each, and 2500 ×
    // 9.81 / 250000 gives about 0.098 m, within the allowed 0.02 to 0.28 m for a rest length of
    // 0.35 m.
    float sag = perWheel * Gravity / w.stiffness;
    if (sag > 0.8f * w.restLength)
        r.Fail("stiffness", "too soft for a tank of " + Format(def.mass) + " kg on " + std::to_string(count) +
                                " wheels: they would sag " + Format(sag) + " m of their " + Format(w.restLength) +
                                " m (expected at most 80%)");
    if (sag < 0.02f)
        r.Fail("stiffness", "too stiff for a tank of " + Format(def.mass) + " kg: a sag of " + Format(sag) +
                                " m (expected at least 0.02 m)");
    // Critical damping of one wheel's spring is 2√(k·m). With the defaults 2√(250000 × 2500) =
    // 50000 N·s/m, so 10000 to 75000 is accepted and 28000 passes.
    float critical = 2 * std::sqrt(w.stiffness * perWheel);
    if (w.damping < 0.2f * critical || w.damping > 1.5f * critical)
        r.Fail("damping", "expected " + Format(0.2f * critical) + " to " + Format(1.5f * critical) +
                              " N·s/m for these springs (0.2 to 1.5 of critical damping)");
}

void ReadWreck(const DataReader& r, TankDefinition::Wreck& wreck) {
    r.OnlyKeys({"colour", "turretYaw", "turretTilt", "smoke"});
    wreck.colour = Colour(r, "colour");
    wreck.turretYaw = r.Number("turretYaw", -180, 180);
    wreck.turretTilt = r.Number("turretTilt", 0, 45);
    wreck.smoke = r.Flag("smoke");
}

// The order of reading matters: mass and hull come before the wheels, and the turret comes between
// hull and gun, because the later checks use the earlier values.
TankDefinition Read(const DataReader& r, std::string_view expectedName) {
    r.OnlyKeys({"name", "side", "mass", "engineForce", "maxSpeed", "turnRate", "centreOfMassHeight", "hull",
                "turret", "gun", "wheels", "trackFrames", "colours", "wreck"});
    TankDefinition def;
    def.name = r.Text("name");
    // RegisterAll builds the template names from this name. Tying it to the file's name keeps two
    // files in the folder from claiming the same template.
    if (def.name != expectedName)
        r.Fail("name", "expected '" + std::string(expectedName) + "' (the file's name), got '" + def.name + "'");
    def.side = r.Text("side");
    if (def.side != "AntiNazy" && def.side != "Nazy") r.Fail("side", "expected \"AntiNazy\" or \"Nazy\"");
    def.mass = r.Number("mass", 15000, 80000);
    def.engineForce = r.Number("engineForce", 1000, 1e7f);
    // Force to hold the tank on the slope plus 0.5 m/s² of acceleration to spare. For 30000 kg
    // that is 30000 × (9.81 × sin 15° + 0.5), about 91170 N; the default 120000 N passes.
    float needed = def.mass * (Gravity * std::sin(SteepestClimb) + 0.5f);
    if (def.engineForce < needed)
        r.Fail("engineForce", "expected at least " + Format(std::ceil(needed)) + " N for a tank of " + Format(def.mass) +
                                  " kg to climb a 15 degree slope");
    def.maxSpeed = r.Number("maxSpeed", 5, 120);
    def.turnRate = r.Number("turnRate", 5, 120);
    // The struct's own default doubles as the fallback, so the value is written in one place only.
    def.centreOfMassHeight = r.OptionalNumber("centreOfMassHeight", def.centreOfMassHeight, 0, 1);
    ReadHull(r.Object("hull"), def.hull);
    ReadTurret(r.Object("turret"), def.turret, def.hull);
    ReadGun(r.Object("gun"), def.gun, def);
    ReadWheels(r.Object("wheels"), def.wheels, def);
    def.trackFrames = r.Integer("trackFrames", 1, 16);
    DataReader colours = r.Object("colours");
    colours.OnlyKeys({"hull", "turret", "tracks"});
    def.colours.hull = Colour(colours, "hull");
    def.colours.turret = Colour(colours, "turret");
    def.colours.tracks = Colour(colours, "tracks");
    ReadWreck(r.Object("wreck"), def.wreck);
    return def;
}

// The game's convention on top of the kit's table: row 0 never runs out, row 1 is bought.
void CheckAmmoConvention(const af::AmmoTable& table) {
    // Must come first: the checks below dereference rows 0 and 1. Rows after these two are free to
    // be of either kind.
    if (table.Count() < 2) throw TankTemplateError("ammo.json: rows: expected the standard and the special shell");
    if (!table.Row(0)->infinityAmmo)
        throw TankTemplateError("ammo.json: rows[0].infinityAmmo: expected true (row 0 is the standard shell)");
    if (table.Row(1)->infinityAmmo)
        throw TankTemplateError("ammo.json: rows[1].infinityAmmo: expected false (row 1 is the shell the player buys)");
}

// ---- building -------------------------------------------------------------------------------

// Eight corners of a box whose top is drawn in: bottom face at y = 0, corners in the order of
// the engine's unit box (back face first, then the front; bottom, then top).
std::vector<Vec3> Block(const Vec3& size, float frontInset, float rearInset, float sideInset) {
    // Front is +z, and only the top corners move in. The default hull (3 × 1.2 × 6, insets 0.6,
    // 0.3 and 0.1) has its top from z = -2.7 to 2.4 and x = -1.4 to 1.4, while its bottom keeps
    // the full 3 × 6.
    float x = size.x / 2, z = size.z / 2, h = size.y, tx = x - sideInset;
    return {{-x, 0, -z}, {x, 0, -z}, {tx, h, -z + rearInset}, {-tx, h, -z + rearInset},
            {-x, 0, z},  {x, 0, z},  {tx, h, z - frontInset}, {-tx, h, z - frontInset}};
}

// Expects the eight corners in Block's order; the indices below are fixed to it. Returns 36
// points, three for each of 12 triangles, with corners repeated rather than shared.
std::vector<Vec3> Triangles(const std::vector<Vec3>& p) {
    std::vector<Vec3> out;
    // Splits a face along its a–c diagonal into a, b, c and a, c, d, which keeps the winding of
    // the four corners in both halves.
    auto quad = [&](int a, int b, int c, int d) {
        for (int i : {a, b, c, a, c, d}) out.push_back(p[static_cast<size_t>(i)]);
    };
    // The same faces, wound the same way, as the engine's unit box.
    quad(4, 5, 6, 7);
    quad(1, 0, 3, 2);
    quad(5, 1, 2, 6);
    quad(0, 4, 7, 3);
    quad(7, 6, 2, 3);
    quad(0, 1, 5, 4);
    return out;
}

// Sets only the colour; the caller gives the returned visual its shape.
af::MeshVisual* Mesh(Object& o, Rgba colour) {
    auto* m = o.AddComponent<af::MeshVisual>();
    m->color = colour;
    return m;
}

Object* Child(af::Engine& e, const char* name, Object* parent, const Vec3& at) {
    Object* o = e.CreateObject(name, parent);
    o->localPosition = at;
    return o;
}

// Position of the turret relative to the root. The turret's offset counts from the hull's top, so
// the hull's height is added: with the defaults 0.05 + 1.2 + 0 puts it at y = 1.25.
Vec3 TurretSeat(const TankDefinition& d) {
    return d.hull.offset + Vec3{d.turret.offset.x, d.hull.size.y + d.turret.offset.y, d.turret.offset.z};
}

// Below the root, hence negative: the spring's rest length less what the weight takes up. The
// defaults give -(0.35 - 0.098), about -0.25 m. The sag limit in ReadWheels keeps this below zero.
float WheelCentreHeight(const TankDefinition& d) { return -(d.wheels.restLength - d.StaticSag()); }

// The names "Gun" and "BarrelOutlet" are part of the contract: BuildTank and BuildWreck find these
// children by name. Only the driven tank asks for a collider.
Object* BuildTurret(af::Engine& e, const TankDefinition& d, Object* parent, Rgba colour, bool collider) {
    Object* turret = Child(e, "Turret", parent, TurretSeat(d));
    auto corners = Block(d.turret.size, d.turret.taper, d.turret.taper, d.turret.taper);
    if (collider) turret->AddComponent<af::ConvexCollider>()->SetPoints(corners);
    Mesh(*turret, colour)->SetTriangles(Triangles(corners));
    float cupola = std::min(d.turret.size.x, d.turret.size.z) * 0.15f;
    Object* hatch = Child(e, "Cupola", turret, {-d.turret.size.x * 0.2f, d.turret.size.y + 0.12f, -d.turret.size.z * 0.2f});
    Mesh(*hatch, colour.Scaled(0.9f))->SetCylinder(cupola, 0.25f);

    Object* gun = Child(e, "Gun", turret, d.gun.offset);
    // The mantlet grows with the barrel but has a floor of 0.3 m, so a thin gun still gets a
    // visible one: a radius of 0.08 gives 0.32 m, a radius of 0.05 gives 0.3 m.
    float mantlet = std::max(d.gun.radius * 4, 0.3f);
    Mesh(*gun, colour.Scaled(0.92f))->SetBox({mantlet * 1.6f, mantlet, 0.35f});
    // Moved forward by half its length so that the barrel starts at the trunnion, the point the
    // gun turns about.
    Object* barrel = Child(e, "Barrel", gun, {0, 0, d.gun.length / 2});
    Mesh(*barrel, colour.Scaled(0.85f))->SetCylinder(d.gun.radius, d.gun.length, af::Axis::Z, 10);
    // A further 0.1 m past the muzzle. With the margin ReadGun demands, the outlet of a level gun
    // lies at least 0.3 m outside the turret's corners.
    Child(e, "BarrelOutlet", gun, {0, 0, d.gun.length + 0.1f});
    return turret;
}

// Builds one side's look: the track box with its wheels as children. Wheels and track hang at the
// height of a tank resting on its springs.
Object* BuildTrack(af::Engine& e, const TankDefinition& d, af::TrackSide side, Object* root, bool animated) {
    const auto& w = d.wheels;
    float x = (side == af::TrackSide::Left ? -0.5f : 0.5f) * w.gauge;
    Object* track = Child(e, side == af::TrackSide::Left ? "LeftTrack" : "RightTrack", root,
                          {x, WheelCentreHeight(d), w.offsetZ});
    // From the first wheel's front to the last wheel's back, plus 0.2 m. The defaults give 5 + 0.7
    // + 0.2 = 5.9 m.
    float length = static_cast<float>(w.perSide - 1) * w.spacing + 2 * w.radius + 0.2f;
    auto* mesh = Mesh(*track, d.colours.tracks);
    mesh->SetBox({w.trackWidth, 2 * w.radius + 0.1f, length});
    mesh->track.enabled = true;
    // One link per 0.18 m over twice the box's length, never fewer than eight: 5.9 m gives 11.8 /
    // 0.18, rounded to 66.
    mesh->track.links = std::max(8, static_cast<int>(std::lround(2 * length / 0.18f)));
    mesh->track.framesPerLink = d.trackFrames;
    // Wrecks and models have no DriveController for a TrackMover to find, so they pass false. The
    // mover's list is simply the frame numbers from 0 to trackFrames - 1.
    if (animated) {
        auto* mover = track->AddComponent<TrackMover>();
        for (int i = 0; i < d.trackFrames; ++i) mover->trackTexturs.push_back(i);
    }
    for (int i = 0; i < w.perSide; ++i) {
        // Centres the row on the track: six wheels 1 m apart stand at -2.5 to 2.5. The casts
        // matter, since integer division would turn 5 / 2 into 2 and shift the row.
        float z = (static_cast<float>(i) - static_cast<float>(w.perSide - 1) / 2) * w.spacing;
        Object* wheel = Child(e, "Wheel", track, {0, 0, z});
        // Slightly smaller than the physical wheel, and 0.04 m wider than the track so that the
        // discs stand out from its sides.
        Mesh(*wheel, d.colours.hull.Scaled(0.7f))->SetCylinder(w.radius * 0.92f, w.trackWidth + 0.04f, af::Axis::X);
    }
    return track;
}

af::DriveSettings DriveSettingsOf(const TankDefinition& d) {
    af::DriveSettings s;
    const auto& w = d.wheels;
    for (af::TrackSide side : {af::TrackSide::Left, af::TrackSide::Right})
        for (int i = 0; i < w.perSide; ++i) {
            // Must place wheels as BuildTrack does, or the springs would act away from the drawn
            // wheels. There offsetZ sits on the track object; here it is added to each wheel.
            // Anchors lie at the root's height, y = 0.
            float z = w.offsetZ + (static_cast<float>(i) - static_cast<float>(w.perSide - 1) / 2) * w.spacing;
            s.wheels.push_back({{(side == af::TrackSide::Left ? -0.5f : 0.5f) * w.gauge, 0, z}, side});
        }
    s.wheelRadius = w.radius;
    s.restLength = w.restLength;
    s.stiffness = w.stiffness;
    s.damping = w.damping;
    s.engineForce = d.engineForce;
    s.turnRate = d.turnRate;
    return s;
}

Object* BuildTank(af::Engine& e, const TankDefinition& d, const TankTemplateHooks& hooks) {
    Object* root = e.CreateObject(d.name);
    auto* body = root->AddComponent<af::Body>();
    body->SetMass(d.mass);
    body->SetAngularDrag(0.05f);
    body->SetSleepingAllowed(false);  // the drive's forces must act on a tank at rest too
    // Measured up from the hull's bottom: with the defaults 0.05 + 1.2 × 0.35 = 0.47 m above the
    // root. Raising the share makes the tank easier to tip.
    body->SetCenterOfMass(d.hull.offset + Vec3{0, d.hull.size.y * d.centreOfMassHeight, 0});
    auto hullCorners = Block(d.hull.size, d.hull.glacis, d.hull.rearSlope, d.hull.sideSlope);
    auto* hullCollider = root->AddComponent<af::ConvexCollider>();
    hullCollider->SetPoints(hullCorners);
    // The collider sits on the root beside the Body while the mesh sits on a child, so the hull's
    // offset has to be given to each of them.
    hullCollider->center = d.hull.offset;
    Object* hull = Child(e, "Hull", root, d.hull.offset);
    Mesh(*hull, d.colours.hull)->SetTriangles(Triangles(hullCorners));

    // The drive first: each track's TrackMover looks for it when it is created.
    auto* drive = root->AddComponent<af::DriveController>();
    drive->SetSettings(DriveSettingsOf(d));
    drive->maxSpeed = d.maxSpeed;
    auto* gunController = root->AddComponent<af::GunController>();
    gunController->rotationSpeed = d.turret.rotationSpeed;
    gunController->elevationSpeed = d.gun.elevationSpeed;
    gunController->minElevation = d.gun.minElevation;
    gunController->maxElevation = d.gun.maxElevation;
    drive->SetGun(gunController);

    Object* turret = BuildTurret(e, d, root, d.colours.turret, true);
    Object* gun = turret->FindChild("Gun");
    // The gun controller can only get its parts once BuildTurret has made them, although it was
    // handed to the drive earlier.
    gunController->SetParts(turret, gun, gun->FindChild("BarrelOutlet"));
    Object* left = BuildTrack(e, d, af::TrackSide::Left, root, true);
    Object* right = BuildTrack(e, d, af::TrackSide::Right, root, true);
    drive->SetTrackAnimator(af::TrackSide::Left, left->GetComponent<TrackMover>());
    drive->SetTrackAnimator(af::TrackSide::Right, right->GetComponent<TrackMover>());
    // Last, so that the hook finds the finished tank with its controllers, turret and tracks in
    // place.
    if (hooks.onTankBuilt) hooks.onTankBuilt(*root, d);
    return root;
}

// A static likeness of the tank: no Body, drive or gun controller, and a collider for the hull
// alone.
Object* BuildWreck(af::Engine& e, const TankDefinition& d) {
    Object* root = e.CreateObject(d.name + " Wreck");
    auto corners = Block(d.hull.size, d.hull.glacis, d.hull.rearSlope, d.hull.sideSlope);
    // Sunk onto the ground: no springs any more.
    Vec3 onGround = d.hull.offset + Vec3{0, WheelCentreHeight(d) + 0.1f, 0};
    auto* collider = root->AddComponent<af::ConvexCollider>();
    collider->SetPoints(corners);
    collider->center = onGround;
    Object* hull = Child(e, "Hull", root, onGround);
    Mesh(*hull, d.wreck.colour)->SetTriangles(Triangles(corners));
    Object* turret = BuildTurret(e, d, root, d.wreck.colour.Scaled(0.85f), false);
    // BuildTurret seats the turret for a sprung tank, so it is lowered by the same amount as the
    // hull, about 0.15 m with the defaults. The tracks need no such step because BuildTrack
    // already uses the wheel height.
    turret->localPosition = turret->localPosition + Vec3{0, WheelCentreHeight(d) + 0.1f, 0};
    turret->localRotation = af::Quat::AngleAxis(d.wreck.turretYaw, Vec3::Up()) *
                            af::Quat::AngleAxis(d.wreck.turretTilt, Vec3::Forward());
    // The limit is zero or negative in the file, so its size is taken: -6 turns the gun by 6
    // degrees.
    turret->FindChild("Gun")->localRotation = af::Quat::AngleAxis(std::abs(d.gun.minElevation), Vec3::Right());
    for (af::TrackSide side : {af::TrackSide::Left, af::TrackSide::Right}) {
        Object* track = BuildTrack(e, d, side, root, false);
        // BuildTrack paints the track in the live tank's colour, so the burnt shade is set over it
        // afterwards.
        track->GetComponent<af::MeshVisual>()->color = d.wreck.colour.Scaled(0.8f);
    }
    if (d.wreck.smoke) {
        // A child of the root rather than of the turret, so the turret's yaw and tilt do not carry
        // over to the smoke.
        Object* smoke = Child(e, "Smoke", root, TurretSeat(d) + Vec3{0, d.turret.size.y, 0});
        smoke->AddComponent<af::ParticleEmitter>(af::ParticleKind::WreckSmoke);
    }
    return root;
}

Object* BuildShell(af::Engine& e, const af::AmmoRow& row, bool special, const TankTemplateHooks& hooks) {
    Object* shell = e.CreateObject("shell");
    float radius = special ? TankTemplates::SpecialShellRadius : TankTemplates::StandardShellRadius;
    shell->AddComponent<af::SphereCollider>()->radius = radius;
    auto* body = shell->AddComponent<af::Body>();
    body->SetMass(special ? 8.0f : 10.0f);
    // A shell is small and fast; with ordinary stepping it could pass through a thin collider
    // between two physics steps.
    body->SetContinuousCollision(true);
    // Drawn half as large again as its collider, 0.135 m against 0.09 m for the standard shell, so
    // changing the look does not change what it hits.
    Mesh(*shell, special ? Rgba::Bytes(255, 120, 60) : Rgba::Bytes(255, 220, 120))->SetSphere(radius * 1.5f, 8);
    shell->AddComponent<af::ParticleEmitter>(af::ParticleKind::ShellTrail);
    // The game's Projectile explodes it at its life time; this only catches a shell without one.
    e.Destroy(shell, static_cast<float>(row.lifeTimeOfTheProjectile) + 1);
    if (hooks.onShellBuilt) hooks.onShellBuilt(*shell, row);
    return shell;
}

Object* BuildEffect(af::Engine& e, const char* name, af::ParticleKind kind, float scale) {
    Object* o = e.CreateObject(name);
    auto* emitter = o->AddComponent<af::ParticleEmitter>(kind);
    // Scales whatever size the emitter starts with for its kind, at both ends of a particle's
    // life, so the growth keeps its proportion.
    emitter->size *= scale;
    emitter->endSize *= scale;
    e.Destroy(o, EffectLifetime);
    return o;
}

void RegisterEffects(af::Engine& engine, const af::AmmoTable& table, const TankTemplateHooks& hooks) {
    for (int i = 0; i < table.Count(); ++i) {
        const af::AmmoRow& row = *table.Row(i);
        // Any row that can run out counts as special, not just row 1.
        bool special = !row.infinityAmmo;
        // The closure outlives this loop, so it holds its own copies of the row and the hooks.
        engine.RegisterTemplate(row.projectile, [row, special, hooks](af::Engine& e) { return BuildShell(e, row, special, hooks); });
        // A radius of 5 m gives the normal size and 10 m doubles it; below 2 m the scale stays at
        // 0.4 so that a small blast can still be seen.
        float blast = std::max(row.explosionRadius / 5, 0.4f);
        // Rows may share an explosion. The first row to name it registers it, and its radius sets
        // the size for the others; smoke below is shared the same way, with an empty name meaning
        // none.
        if (!engine.HasTemplate(row.explosionPrefab))
            engine.RegisterTemplate(row.explosionPrefab, [blast](af::Engine& e) {
                return BuildEffect(e, "explosion", af::ParticleKind::ExplosionBurst, blast);
            });
        if (!row.groundSmoke.empty() && !engine.HasTemplate(row.groundSmoke))
            engine.RegisterTemplate(row.groundSmoke, [](af::Engine& e) {
                return BuildEffect(e, "ground smoke", af::ParticleKind::GroundSmoke, 1);
            });
        if (!row.muzzleSmoke.empty() && !engine.HasTemplate(row.muzzleSmoke))
            engine.RegisterTemplate(row.muzzleSmoke, [](af::Engine& e) {
                return BuildEffect(e, "muzzle smoke", af::ParticleKind::MuzzleSmoke, 1);
            });
    }
    engine.RegisterTemplate(std::string(TankTemplates::WoodSplinters), [](af::Engine& e) {
        return BuildEffect(e, "splinters", af::ParticleKind::WoodSplinters, 1);
    });
}

} // namespace

float TankDefinition::StaticSag() const {
    // The same load over stiffness as in ReadWheels, for all wheels at once; keep the two in step.
    // A definition not made by Read needs nonzero perSide and stiffness.
    return mass * Gravity / (static_cast<float>(2 * wheels.perSide) * wheels.stiffness);
}

TankDefinition TankTemplates::FromJson(const nlohmann::json& document, std::string_view source) {
    std::string_view stem = source;
    // "Tiger.json" expects the name "Tiger"; a source without the ending is compared as it stands.
    if (stem.ends_with(".json")) stem.remove_suffix(5);
    try {
        return Read(DataReader(document, std::string(source)), stem);
    } catch (const af::DataError& e) {
        // Callers then have a single error type to catch, with the reader's message kept.
        throw TankTemplateError(e.what());
    }
}

TankDefinition TankTemplates::Load(const std::filesystem::path& file) {
    std::string source = file.filename().string();
    std::ifstream in(file);
    if (!in) throw TankTemplateError(source + ": cannot be read (" + file.string() + ")");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw TankTemplateError(source + ": not valid JSON (" + e.what() + ")");
    }
    return FromJson(document, source);
}

std::vector<TankDefinition> TankTemplates::LoadAll(const std::filesystem::path& assetFolder) {
    std::filesystem::path folder = assetFolder / Folder;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Checked before the empty list: a folder that cannot be opened also yields no files, and this
    // tells the two cases apart.
    if (error) throw TankTemplateError(std::string(Folder) + ": cannot be listed (" + folder.string() + ")");
    if (files.empty()) throw TankTemplateError(std::string(Folder) + ": no tank files in " + folder.string());
    // Directory order is unspecified; sorting makes the returned order repeatable.
    std::sort(files.begin(), files.end());
    std::vector<TankDefinition> tanks;
    // Load throws at the first broken file, so the caller gets the full list or nothing.
    for (const auto& file : files) tanks.push_back(Load(file));
    return tanks;
}

af::Object* TankTemplates::BuildModel(af::Engine& e, const TankDefinition& d) {
    Object* root = e.CreateObject(d.name + " Model");
    auto corners = Block(d.hull.size, d.hull.glacis, d.hull.rearSlope, d.hull.sideSlope);
    Object* hull = Child(e, "Hull", root, d.hull.offset);
    Mesh(*hull, d.colours.hull)->SetTriangles(Triangles(corners));
    BuildTurret(e, d, root, d.colours.turret, false);
    BuildTrack(e, d, af::TrackSide::Left, root, false);
    BuildTrack(e, d, af::TrackSide::Right, root, false);
    return root;
}

std::vector<TankDefinition> TankTemplates::RegisterAll(af::Engine& engine, const std::filesystem::path& assetFolder,
                                                       TankTemplateHooks hooks) {
    std::unique_ptr<af::AmmoTable> loaded;
    try {
        loaded = af::AmmoTable::Load(assetFolder / af::AmmoTable::FileName);
    } catch (const af::AmmoTableError& e) {
        throw TankTemplateError(e.what());
    }
    // This check and LoadAll must stay ahead of AdoptService: a failure in either then leaves the
    // engine unchanged.
    CheckAmmoConvention(*loaded);

    std::vector<TankDefinition> tanks = LoadAll(assetFolder);

    // The guns of every tank use the engine's table.
    const af::AmmoTable& ammo = engine.AdoptService<af::AmmoTable>(std::move(loaded));
    for (const TankDefinition& d : tanks) {
        // Each closure copies its definition, because the list is handed to the caller and may be
        // gone when a copy is built.
        engine.RegisterTemplate(TankTemplate(d.name), [d, hooks](af::Engine& e) { return BuildTank(e, d, hooks); });
        engine.RegisterTemplate(WreckTemplate(d.name), [d](af::Engine& e) { return BuildWreck(e, d); });
        engine.RegisterTemplate(ModelTemplate(d.name), [d](af::Engine& e) { return BuildModel(e, d); });
    }
    RegisterEffects(engine, ammo, hooks);
    return tanks;
}
