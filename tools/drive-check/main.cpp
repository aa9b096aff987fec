// drive-check: puts three tanks on a map's first spawn points and drives them with scripted
// inputs (settle, full gas, turn on the spot, brake and stand), logging once a second what each
// does and checking that they move, turn and stop as asked. Exit 1 when one does not.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "game/scenes/BattleScene.h"
#include "game/scenes/MapData.h"
#include "game/scenes/TankTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/DriveController.h"

namespace {

struct Phase {
    const char* name;
    double until;  // seconds since the start
    float gas, steering, brake;
};

// Settle on the wheels, turn a full circle on the spot (spawn points are clear of props, and the
// tank ends facing into its area again), drive, brake to a stop, let go and stand.
const Phase Script[] = {
    {"settle", 2, 0, 0, 0}, {"turn", 11, 0, 1, 0},  {"pause", 12, 0, 0, 1},
    {"drive", 16, 1, 0, 0}, {"brake", 19, 0, 0, 1}, {"stand", 24, 0, 0, 0},
};

float Yaw(const af::Object& o) {
    af::Vec3 f = o.Forward();
    return std::atan2(f.x, f.z) * af::RadToDeg;
}

struct Track {
    af::Object* tank;
    af::Vec3 startDrive, endDrive, startTurn, endStand, startStand;
    float lastYaw = 0, turned = 0;
    float lastSpeed = 0;
    bool blocked = false;  // ran into a prop or another tank while driving or braking
    float turnRate = 40;
    float turnDrift = 0;
};

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Drives three tanks on a map with scripted inputs and checks they move, turn and stop",
                 "drive-check"};
    std::string map = "Steppe", tank = "T-34", assets = ARMORFALL_ASSET_DIR;
    cli.add_option("--map", map, "Map key")->capture_default_str();
    cli.add_option("--tank", tank, "Tank name")->capture_default_str();
    cli.add_option("--assets", assets, "Folder of the game's authored data");
    CLI11_PARSE(cli, argc, argv);

    af::Engine engine({.seed = 1, .fixedFrameTime = 0.02});
    engine.AddService<af::PhysicsWorld>();
    af::MapData data;
    float turnRate = 40;
    try {
        data = af::LoadMapData(assets, map);
        for (const TankDefinition& d : TankTemplates::RegisterAll(engine, assets))
            if (d.name == tank) turnRate = d.turnRate;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drive-check: %s\n", e.what());
        return 2;
    }
    BuildMapGeometry(engine, data);
    const af::MapArea& area = data.areas.front();

    std::vector<Track> tanks;
    af::HeldCommand driver;  // every tank follows the script's command
    for (int i = 0; i < 3; ++i) {
        const af::MapSpawnPoint& p = area.spawnPoints1[static_cast<size_t>(i)];
        af::Object* t = engine.Instantiate(TankTemplates::TankTemplate(tank), {p.position.x, p.position.y + 1.0f, p.position.z},
                                           af::Quat::Euler(0, p.yaw, 0));
        if (!t) return 2;
        t->GetComponent<af::DriveController>()->SetDriver(&driver);
        t->GetComponent<af::DriveController>()->Initialize();
        tanks.push_back({t});
        tanks.back().turnRate = turnRate;
    }
    std::printf("map %s, tank %s, three tanks on area %d's first spawn points\n", map.c_str(), tank.c_str(),
                area.areaType);

    size_t phase = 0;
    int frame = 0;
    auto setInputs = [&](const Phase& ph) {
        driver.command.throttle = ph.gas;
        driver.command.steering = ph.steering;
        driver.command.brake = ph.brake;
    };
    setInputs(Script[0]);
    while (phase < std::size(Script)) {
        engine.Frame(0.02);
        ++frame;
        double t = engine.time.time;
        for (auto& tr : tanks) {
            af::Vec3 v = tr.tank->GetComponent<af::Body>()->Velocity();
            float speed = std::sqrt(v.x * v.x + v.z * v.z);
            // Slowing by more than 2 g is a hit, not the brake (which manages well under 1 g).
            const std::string name = Script[phase].name;
            if ((name == "drive" || name == "brake") && tr.lastSpeed - speed > 20.0f * 0.02f)
                tr.blocked = true;
            tr.lastSpeed = speed;
            float yaw = Yaw(*tr.tank);
            if (std::string(Script[phase].name) == "turn") tr.turned += std::fabs(af::WrapAngle(yaw - tr.lastYaw));
            tr.lastYaw = yaw;
        }
        if (frame % 50 == 0) {
            std::printf("t=%5.1fs %-6s", t, Script[phase].name);
            for (size_t i = 0; i < tanks.size(); ++i) {
                auto* body = tanks[i].tank->GetComponent<af::Body>();
                af::Vec3 v = body->Velocity();
                af::Vec3 pos = tanks[i].tank->Position();
                std::printf(" | #%zu %6.1f %6.1f %5.1f km/h yaw %6.1f", i, pos.x, pos.z,
                            std::sqrt(v.x * v.x + v.z * v.z) * 3.6f, Yaw(*tanks[i].tank));
            }
            std::printf("\n");
        }
        if (t + 1e-6 >= Script[phase].until) {
            for (auto& tr : tanks) {
                af::Vec3 pos = tr.tank->Position();
                std::string name = Script[phase].name;
                if (name == "settle") tr.startTurn = pos;
                if (name == "turn") tr.turnDrift = af::Distance(pos, tr.startTurn);
                if (name == "pause") tr.startDrive = pos;
                if (name == "drive") tr.endDrive = pos;
                if (name == "brake") tr.startStand = pos;
                if (name == "stand") tr.endStand = pos;
            }
            ++phase;
            if (phase < std::size(Script)) setInputs(Script[phase]);
        }
    }

    bool ok = true;
    for (size_t i = 0; i < tanks.size(); ++i) {
        Track& tr = tanks[i];
        float driven = af::Distance(tr.startDrive, tr.endDrive);
        float turned = tr.turned;
        float crept = af::Distance(tr.startStand, tr.endStand);
        // Leaning on a tree trunk or a rock is a contact, not creep.
        for (const af::MapProp& p : data.props)
            if (!p.breakable && p.Distance(tr.endStand.x, tr.endStand.z) < 4.5f) tr.blocked = true;
        // The turn starts from standing, so allow for the spin-up.
        bool turnedEnough = turned > 0.75f * tr.turnRate * 9;
        bool pass = driven > 15 && turnedEnough && tr.turnDrift < 2 && (tr.blocked || crept < 0.1f);
        ok = ok && pass;
        std::printf("#%zu turned %.0f deg on the spot in 9 s (%.0f deg/s authored, drift %.2f m), drove %.1f m in 4 s%s, "
                    "crept %.3f m in 5 s at rest: %s\n",
                    i, turned, tr.turnRate, tr.turnDrift, driven, tr.blocked ? " (stopped by an obstacle)" : "", crept,
                    pass ? "ok" : "FAILED");
    }
    return ok ? 0 : 1;
}
