#pragma once
// What a tank is told to do for one fixed step, and who tells it. This is the one way a tank is
// driven: the player's devices (through the on-screen controls), a computer's brain, the headless
// autopilot, the network and a replay each fill a TankCommand; the tank's drive asks its driver
// for one at the start of every physics step and applies it in that step, the gun's part
// included. Nothing else moves a tank, so the same list of commands from the same start gives the
// same tank, whoever made it.
#include <cstddef>
#include <vector>

namespace af {

class DriveController;

struct TankCommand {
    float throttle = 0;   // -1..1: share of the top speed forward (reverse is slower, see DriveSettings)
    float brake = 0;      // 0..1
    float steering = 0;   // -1..1, positive turns right
    float turret = 0;     // -1..1: share of the turret's traverse speed, positive turns right
    float elevation = 0;  // -1..1: share of the gun's elevation speed, positive raises it
    bool fire = false;    // pull the trigger: a shell leaves when the gun is loaded and has one
    int selectAmmo = -1;  // a row of the ammunition table to load (>= 0), before stepping or firing
    int ammoStep = 0;     // rows to step on from there (wrapping), before firing
    bool halt = false;    // stop the hull dead before the step (a computer's turn on the spot)

    // The same command with every value in its range; NaN and infinities read as 0.
    TankCommand Checked() const;
    bool operator==(const TankCommand&) const = default;
};

// Fills a tank's command. The drive calls NextCommand once per physics step, first thing, so a
// driver may look at the world as it stands at that step.
class TankDriver {
public:
    virtual ~TankDriver() = default;
    virtual TankCommand NextCommand(DriveController& tank) = 0;
    // A computer-driven tank (its gun fires from its own count, the player's rules skip it).
    virtual bool IsComputer() const { return false; }
};

// A driver that holds its command: axes stay until changed; fire, halt and the ammunition
// requests act in the next step only. The computer tanks' brains drive through one.
class HeldCommand : public TankDriver {
public:
    TankCommand command;
    bool computer = false;

    TankCommand NextCommand(DriveController& tank) override;
    bool IsComputer() const override { return computer; }
};

// Plays a recorded list, one command per step, then stands still (a replay, a test).
class CommandList : public TankDriver {
public:
    explicit CommandList(std::vector<TankCommand> commands) : commands(std::move(commands)) {}

    TankCommand NextCommand(DriveController& tank) override;
    size_t Played() const { return next; }
    bool Finished() const { return next >= commands.size(); }

private:
    std::vector<TankCommand> commands;
    size_t next = 0;
};

} // namespace af
