// The tank templates: every catalogue tank has a file that loads, builds the expected tree and
// drives at its catalogue speed; the ammunition rows' templates exist; broken files are refused.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/combat/TrackMover.h"
#include "game/scenes/TankTemplates.h"
#include "platform/vehicle/TankCommand.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/MeshVisual.h"

using namespace af;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The folder comes from a macro that the build has to supply. It is defined ahead of everything
// that uses it, since the parameter list below reads the catalogue before the first test runs.
const fs::path Assets = ARMORFALL_TEST_ASSETS;

class CollisionNames : public Component {
public:
    std::vector<std::string> names;

protected:
    // A collision that carries no object is kept as an empty name, so the list still grows by one
    // entry per contact and a stray hit cannot go unnoticed.
    void OnCollisionEntered(const Collision& c) override { names.push_back(c.object ? c.object->Name() : ""); }
};

struct CatalogueTank {
    std::string name;
    std::string side;
    float speed;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter
// in failure output. Without it the struct would be shown as raw bytes.
void PrintTo(const CatalogueTank& t, std::ostream* os) { *os << t.name; }

// Reads the catalogue as plain JSON, without the game's own loader, so the tank tests depend only
// on these three keys. The at() calls throw on a missing key, which ends the run instead of
// testing a shorter list.
std::vector<CatalogueTank> CatalogueTanks() {
    std::ifstream in(Assets / "catalogue.json");
    json doc = json::parse(in);
    std::vector<CatalogueTank> out;
    for (const auto& t : doc.at("tanks"))
        out.push_back({t.at("tankName"), t.at("allyType"), t.at("tankStats").at("speed").get<float>()});
    return out;
}

json TankFile(const std::string& name) {
    std::ifstream in(Assets / "tanks" / (name + ".json"));
    return json::parse(in);
}

class Templates : public ::testing::Test {
protected:
    Engine engine;
    // Must stay below engine: members are initialised in declaration order, and this reference is
    // bound to a service that the engine creates.
    PhysicsWorld& world = engine.AddService<PhysicsWorld>();
    std::vector<std::string> built;
    std::vector<std::string> shells;
    std::vector<TankDefinition> tanks;

    // The hooks write into the fixture's vectors by reference, so built and shells record whatever
    // is constructed later in the test, not only during registration.
    void SetUp() override {
        TankTemplateHooks hooks;
        hooks.onTankBuilt = [&](Object& root, const TankDefinition& d) { built.push_back(root.Name() + "/" + d.name); };
        hooks.onShellBuilt = [&](Object&, const AmmoRow& row) { shells.push_back(row.name); };
        tanks = TankTemplates::RegisterAll(engine, Assets, hooks);
        Object* ground = engine.CreateObject("ground");
        // With the box centred on its object, a centre at -1 and a height of 2 put the top face at
        // y = 0. Tanks created at y = 1 therefore drop onto it.
        ground->localPosition = {0, -1, 0};
        // The ground reaches 300 units from the origin. A tank at 70 km/h covers about 156 m in
        // the eight seconds of the driving test, so it does not run off the edge.
        ground->AddComponent<BoxCollider>()->size = {600, 2, 600};
    }
    // Steps the engine in fixed frames of 0.02 s. Adding 0.5 rounds to the nearest count, because
    // the division may land just below a whole number and truncation would then lose a frame: 2
    // seconds give 100 frames.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) engine.Frame(0.02f);
    }
};

// Joins the fixture, which gives each test a fresh engine with all templates registered, to the
// parameter interface that supplies the catalogue entry.
class EveryCatalogueTank : public Templates, public ::testing::WithParamInterface<CatalogueTank> {};

TEST_P(EveryCatalogueTank, HasATemplateWithTheExpectedParts) {
    const CatalogueTank& c = GetParam();
    ASSERT_TRUE(fs::exists(Assets / "tanks" / (c.name + ".json"))) << c.name;
    // Points into the fixture's tanks vector, so it holds only as long as that vector is not
    // changed.
    const TankDefinition* def = nullptr;
    for (const auto& d : tanks)
        if (d.name == c.name) def = &d;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->side, c.side);

    Object* root = engine.Instantiate(TankTemplates::TankTemplate(c.name), {0, 1, 0});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), c.name + "(Clone)");
    // One entry after one Instantiate also shows that registering the whole folder built no tank
    // in advance. The first half of the entry is the root's name at the time of the hook, which
    // still lacks the "(Clone)" checked above.
    EXPECT_EQ(built, std::vector<std::string>{c.name + "/" + c.name}) << "the game's hook ran once, before the rename";
    auto* body = root->GetComponent<Body>();
    auto* drive = root->GetComponent<DriveController>();
    auto* gun = root->GetComponent<GunController>();
    // The component pointers are dereferenced from here on, so a missing one has to end the test,
    // which EXPECT would not do.
    ASSERT_TRUE(body && drive && gun);
    EXPECT_FLOAT_EQ(body->Mass(), def->mass);
    EXPECT_NE(root->GetComponent<ConvexCollider>(), nullptr);
    EXPECT_EQ(drive->Gun(), gun);
    // The file gives the wheel count for one side, while the controller holds both sides in one
    // list: 5 a side must give 10.
    EXPECT_EQ(drive->Settings().wheels.size(), static_cast<size_t>(2 * def->wheels.perSide));

    Object* turret = root->FindChild("Turret");
    ASSERT_NE(turret, nullptr);
    Object* mainGun = turret->FindChild("Gun");
    ASSERT_NE(mainGun, nullptr);
    Object* outlet = mainGun->FindChild("BarrelOutlet");
    ASSERT_NE(outlet, nullptr);
    EXPECT_EQ(gun->Turret(), turret);
    EXPECT_EQ(gun->MainGun(), mainGun);
    EXPECT_EQ(gun->BarrelOutlet(), outlet);
    EXPECT_NE(turret->GetComponent<ConvexCollider>(), nullptr);
    // Compares addresses: the gun has to use the engine's own table, since a copy with equal rows
    // would fail here.
    EXPECT_EQ(gun->Ammo(), engine.Service<AmmoTable>());

    // The link between a track and the drive is checked in both directions. The mover must refer
    // to this tank's controller, and the controller must return the same mover for the matching
    // side, so swapped tracks are caught.
    for (auto [side, name] : {std::pair{TrackSide::Left, "LeftTrack"}, std::pair{TrackSide::Right, "RightTrack"}}) {
        Object* track = root->FindChild(name);
        ASSERT_NE(track, nullptr) << name;
        auto* mover = track->GetComponent<TrackMover>();
        ASSERT_NE(mover, nullptr) << name;
        EXPECT_EQ(mover->driveController.Get(), drive) << name;
        EXPECT_EQ(mover->trackTexturs.size(), static_cast<size_t>(def->trackFrames)) << name;
        EXPECT_EQ(drive->GetTrackAnimator(side), mover) << name;
        auto* mesh = track->GetComponent<MeshVisual>();
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_TRUE(mesh->track.enabled) << name;
    }
    EXPECT_NE(root->FindChild("Hull")->GetComponent<MeshVisual>(), nullptr);

    // Placed 20 units to the side to keep it clear of the tank standing at the origin.
    Object* wreck = engine.Instantiate(TankTemplates::WreckTemplate(c.name), {20, 0, 0});
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->GetComponent<Body>(), nullptr) << "a wreck is static";
    EXPECT_NE(wreck->GetComponent<ConvexCollider>(), nullptr);
}

TEST_P(EveryCatalogueTank, SettlesAndDrivesAtItsCatalogueSpeed) {
    const CatalogueTank& c = GetParam();
    Object* root = engine.Instantiate(TankTemplates::TankTemplate(c.name), {0, 1, 0});
    auto* drive = root->GetComponent<DriveController>();
    drive->maxSpeed = c.speed;  // what the game's statistics write
    // Gives the tank time to fall from y = 1 and come to rest on its springs. Checked earlier, the
    // wheels could still be in the air.
    Run(2);
    EXPECT_EQ(drive->GroundedWheels(), static_cast<int>(drive->Settings().wheels.size()));
    // The y part of the up vector is the cosine of the tilt, so 0.999 allows about 2.6 degrees at
    // rest. The 0.99 used at speed allows about 8.
    EXPECT_GT(root->Up().y, 0.999f);
    // The controller is handed a pointer to this local, so it has to stay in scope for all the
    // frames that follow.
    HeldCommand driver;
    driver.command.throttle = 1;
    drive->SetDriver(&driver);
    Run(8);
    // The tolerance is a tenth of the target: a tank listed at 50 km/h has to be between 45 and 55
    // after eight seconds of full throttle.
    EXPECT_NEAR(drive->SpeedKmh(), c.speed, 0.1f * c.speed);
    EXPECT_GT(root->Up().y, 0.99f) << "the hull stays level at speed";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryCatalogueTank, ::testing::ValuesIn(CatalogueTanks()),
                         [](const auto& info) {
                             std::string out;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "T-34" becomes "T_34". Names must stay distinct
                             // after this, or registration fails. The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (char ch : info.param.name) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return out;
                         });

TEST_F(Templates, EveryAmmunitionRowsTemplatesExist) {
    const AmmoTable* ammo = engine.Service<AmmoTable>();
    ASSERT_NE(ammo, nullptr);
    for (const AmmoRow& row : ammo->Rows()) {
        EXPECT_TRUE(engine.HasTemplate(row.projectile)) << row.projectile;
        EXPECT_TRUE(engine.HasTemplate(row.explosionPrefab)) << row.explosionPrefab;
        // The smoke names are optional: an empty one is skipped, while the projectile and the
        // explosion are required for every row.
        for (const std::string& smoke : {row.groundSmoke, row.muzzleSmoke}) {
            if (!smoke.empty()) {
                EXPECT_TRUE(engine.HasTemplate(smoke)) << smoke;
            }
        }
        Object* shell = engine.Instantiate(row.projectile);
        ASSERT_NE(shell, nullptr);
        // The instance is called by its template's name plus "(Clone)", so the lookup has to cope
        // with that suffix. Comparing with &row demands the very row, not one that looks like it.
        EXPECT_EQ(ammo->FindByShellName(shell->Name()), &row) << "a shell finds its own row";
        ASSERT_NE(shell->GetComponent<Body>(), nullptr);
        // A shell can travel further in one step than a target is thick. Continuous collision
        // tests the path between steps, where a check of the end positions alone would let it pass
        // through.
        EXPECT_TRUE(shell->GetComponent<Body>()->ContinuousCollision());
    }
    // The loop instantiates one shell per row, so equal counts mean the hook ran neither twice for
    // a shell nor during registration.
    EXPECT_EQ(shells.size(), ammo->Rows().size()) << "the game's shell hook ran for each";
    EXPECT_TRUE(engine.HasTemplate(TankTemplates::WoodSplinters));
}

TEST_F(Templates, EffectsGoAwayAndWrecksStay) {
    Object* blast = engine.Instantiate(engine.Service<AmmoTable>()->Row(0)->explosionPrefab);
    Object* wreck = engine.Instantiate(TankTemplates::WreckTemplate("Tiger"));
    // Handles are used because they can be tested after their object is destroyed, when the raw
    // pointers would dangle.
    Handle<Object> blastHandle(blast), wreckHandle(wreck);
    Run(5);
    EXPECT_FALSE(blastHandle);
    EXPECT_TRUE(wreckHandle);
}

TEST_F(Templates, AFiredShellFliesFromTheBarrelAndHitsATarget) {
    Object* root = engine.Instantiate(TankTemplates::TankTemplate("T-34"), {0, 1, 0});
    auto* gun = root->GetComponent<GunController>();
    // The muzzle position is read only after the tank has settled, since the target is placed
    // relative to it.
    Run(2);
    Vec3 muzzle = gun->BarrelOutlet()->Position();
    Object* target = engine.CreateObject("target");
    // The target stands 60 units along +z, the way the barrel faces. Its height of 4 leaves 2
    // units below the muzzle line for the shell's drop on the way.
    target->localPosition = muzzle + Vec3{0, 0, 60};
    target->AddComponent<BoxCollider>()->size = {4, 4, 1};
    auto* hits = target->AddComponent<CollisionNames>();
    gun->loadingTime = 100;
    ASSERT_TRUE(gun->Fire());
    Run(1);
    // Comparing the whole list demands exactly one contact, by the shell and nothing else, within
    // one second of flight.
    EXPECT_EQ(hits->names, std::vector<std::string>{"StandardShell(Clone)"});
}

// One damaged tank file: the JSON pointer names the place, value is what is written there, and
// message is a part of the error that must result. Because null means removal, a case cannot write
// a null into the file.
struct BrokenCase {
    const char* what;
    const char* pointer;
    json value;  // null removes the key
    const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class BrokenTank : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTank, IsRefusedNamingTheFileTheKeyAndWhatWasExpected) {
    const BrokenCase& c = GetParam();
    // Parsed again for each case, so one case's damage never reaches the next.
    json doc = TankFile("T-34");
    json::json_pointer at(c.pointer);
    // A key is erased through its parent: "/wheels/stiffness" splits into the object "/wheels" and
    // the key "stiffness". Plain assignment creates a key that does not exist, which is how the
    // misspelt key gets in.
    if (c.value.is_null())
        doc[at.parent_pointer()].erase(at.back());
    else
        doc[at] = c.value;
    try {
        // The file name passed here is both the prefix of every expected message and the name that
        // the "name" key has to match.
        TankTemplates::FromJson(doc, "T-34.json");
        FAIL() << c.what << ": accepted";
    } catch (const TankTemplateError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << "\n  got: " << e.what();
    }
}

// Every case starts from the valid T-34 file, so the expected texts depend on its contents. The
// soft spring case quotes the mass of 26500 kg and has to be changed together with the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTank,
    ::testing::Values(
        BrokenCase{"name not the file's", "/name", "T-43", "T-34.json.name: expected 'T-34' (the file's name), got 'T-43'"},
        BrokenCase{"unknown side", "/side", "Allies", "T-34.json.side: expected \"AntiNazy\" or \"Nazy\""},
        BrokenCase{"mass missing", "/mass", nullptr, "T-34.json.mass: missing"},
        BrokenCase{"mass too light", "/mass", 500, "T-34.json.mass: expected a number from 15000 to 80000"},
        BrokenCase{"engine too weak to climb", "/engineForce", 20000, "T-34.json.engineForce: expected at least"},
        BrokenCase{"springs too soft", "/wheels/stiffness", 20000, "T-34.json.wheels.stiffness: too soft for a tank of 26500 kg"},
        BrokenCase{"springs too stiff", "/wheels/stiffness", 90000000, "T-34.json.wheels.stiffness: too stiff"},
        BrokenCase{"dampers far too weak", "/wheels/damping", 100, "T-34.json.wheels.damping: expected"},
        BrokenCase{"one wheel a side", "/wheels/perSide", 1, "T-34.json.wheels.perSide: expected a whole number from 2 to 12"},
        BrokenCase{"wheels longer than the hull", "/wheels/spacing", 2.5, "T-34.json.wheels.spacing: the road wheels span"},
        BrokenCase{"tracks wider than the hull", "/wheels/gauge", 4, "T-34.json.wheels.gauge: expected a number from 1 to 3"},
        BrokenCase{"hull on the wheels' anchors", "/hull/offset", json::array({0, 0, 0}), "T-34.json.hull.offset: expected a height of at least 0.02"},
        BrokenCase{"hull size not three numbers", "/hull/size", json::array({3, 1}), "T-34.json.hull.size: expected [x, y, z]"},
        BrokenCase{"turret wider than the hull", "/turret/size", json::array({3.5, 0.8, 2}), "T-34.json.turret.size: expected a turret no wider than the hull"},
        BrokenCase{"barrel inside the turret", "/gun/length", 0.6, "T-34.json.gun.length: expected the barrel to reach"},
        BrokenCase{"colour out of range", "/colours/hull", json::array({300, 0, 0}), "T-34.json.colours.hull: expected [x, y, z] with each from 0 to 255"},
        BrokenCase{"no track frames", "/trackFrames", 0, "T-34.json.trackFrames: expected a whole number from 1 to 16"},
        BrokenCase{"wreck smoke as text", "/wreck/smoke", "yes", "T-34.json.wreck.smoke: expected true or false"},
        BrokenCase{"misspelt key", "/wheels/stifness", 1, "T-34.json.wheels.stifness: unknown key"}),
    [](const auto& info) {
        std::string out;
        for (char ch : std::string(info.param.what)) out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return out;
    });

// Covers the folder as a whole, in two rounds on one engine: first a tank file cut off in the
// middle, then a well-formed ammunition table that breaks a rule.
TEST(TankTemplateFolder, ABrokenFileStopsTheLoadBeforeAnythingIsRegistered) {
    // The process id keeps test processes running side by side out of each other's folder.
    fs::path dir = fs::path(::testing::TempDir()) / ("armorfall-tanks-" + std::to_string(::getpid()));
    fs::create_directories(dir / "tanks");
    fs::copy_file(Assets / "ammo.json", dir / "ammo.json", fs::copy_options::overwrite_existing);
    fs::copy_file(Assets / "tanks" / "T-34.json", dir / "tanks" / "T-34.json", fs::copy_options::overwrite_existing);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load begins. T-34.json beside it is valid, which makes it the tank that a load registering
    // as it goes would leave behind.
    std::ofstream(dir / "tanks" / "Tiger.json") << "{\"name\": \"Tiger\", ";
    Engine engine;
    try {
        TankTemplates::RegisterAll(engine, dir);
        // ADD_FAILURE lets the test go on, where FAIL would return and skip the second round and
        // the removal of the folder.
        ADD_FAILURE() << "accepted";
    } catch (const TankTemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("Tiger.json: not valid JSON"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(engine.HasTemplate(TankTemplates::TankTemplate("T-34")));
    EXPECT_EQ(engine.Service<AmmoTable>(), nullptr);

    // The game's reading of the table: row 0 never runs out, row 1 is bought.
    fs::remove(dir / "tanks" / "Tiger.json");
    // The reading stream is a temporary and is closed by the end of this statement, before the
    // same file is opened for writing below.
    json ammo = json::parse(std::ifstream(dir / "ammo.json"));
    ammo["rows"][1]["infinityAmmo"] = true;
    std::ofstream(dir / "ammo.json") << ammo.dump();
    try {
        TankTemplates::RegisterAll(engine, dir);
        ADD_FAILURE() << "accepted an infinite special shell";
    } catch (const TankTemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("ammo.json: rows[1].infinityAmmo: expected false"), std::string::npos)
            << e.what();
    }
    fs::remove_all(dir);
}

}  // namespace
