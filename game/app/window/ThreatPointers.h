#pragma once
// The enemies the player knows of, and where they are when they are out of the picture: an
// enemy is known while it is inside the player's detection radius (where "ENEMY DETECTED" comes
// from) or while its brain has the player as its target (it has seen the player), and for a few
// seconds after. Each known enemy out of view gets an arrow at the screen's edge pointing its
// way, with its distance: red for one that has the player in its sights, amber for one only
// detected. Enemies in about the same direction share one arrow, which gives the nearest's
// distance and how many more there are ("84 m +2"). A new one sounds the alert. The minimap shows the same enemies.
//
// A component on the aid canvas, after each frame's camera.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/ui/UiTypes.h"

namespace af {
class AudioSource;
class ImageView;
class Label;
class Object;
class UiRoot;
}

class TankController;

namespace app {

class ThreatPointers : public af::Component {
public:
    static constexpr float MemorySeconds = 8;
    static constexpr int MaxPointers = 8;
    static constexpr float EdgeInset = 56;  // canvas units between an arrow and the screen's edge
    static constexpr float GroupDistance = 90;  // arrows nearer than this (a label's width) are one, with a count

    struct Known {
        af::Handle<TankController> tank;
        float unseenFor = 0;    // seconds since it was last detected or targeting the player
        bool seesPlayer = false;
    };
    const std::vector<Known>& KnownEnemies() const { return known; }
    bool IsKnown(const TankController* tank) const;
    // Arrows on screen now, and the canvas point and turn (degrees clockwise from up) of each;
    // `tank` is the nearest of the `count` enemies it stands for, `metres` away; red when any of
    // them has the player in its sights.
    struct Shown {
        af::UiVec2 at;
        float degrees = 0;
        const TankController* tank = nullptr;
        int count = 1;
        float metres = 0;
        bool seesPlayer = false;
    };
    const std::vector<Shown>& Pointers() const { return shown; }

protected:
    void OnCreate() override;
    void OnAfterFrame() override;

private:
    void Track(float dt);
    void Point();

    std::vector<Known> known;
    std::vector<Shown> shown;
    std::vector<af::Handle<af::Object>> arrows;
    af::Handle<af::UiRoot> canvas;
    af::Handle<af::AudioSource> speaker;
    af::AudioClipPtr alert;
    float sinceAlert = 100;
};

} // namespace app
