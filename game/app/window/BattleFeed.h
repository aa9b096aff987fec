#pragma once
// What the window shows of each hit and each kill: a hit mark with the damage over the tank a
// shell of the player's struck (and the damage taken over the player's own tank, with a red
// flash at the screen's edges), the armour bars of a struck tank flashing (its bar in the team
// column and the one standing over it), a short kill feed under the enemy column ("T-34 destroyed
// Tiger", the player called "You", each line for six seconds) and a sound for the player's hits,
// the player's kills and the hits the player takes.
//
// A component on the aid canvas. It watches every tank's armour after each frame and takes the
// frame's shell bursts (ShellBursts, which it adds as the engine's service): a drop in armour is
// a hit, credited to the tank whose shell burst nearest to it in that frame (a shell fired and
// burst within one frame included); a kill with no burst near goes to the last tank that hit it.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/combat/ShellBursts.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class AudioSource;
class FadeGroup;
class ImageView;
class Label;
class Object;
class UiRoot;
}

class TankController;

namespace app {

class BattleFeed : public af::Component {
public:
    static constexpr float MarkSeconds = 1.6f;
    static constexpr float FeedSeconds = 6;
    static constexpr size_t FeedLines = 5;
    static constexpr float FlashSeconds = 0.45f;

    struct Hit {
        af::Handle<TankController> tank;
        af::Handle<TankController> by;  // empty when no shell ended near it
        float damage = 0;
    };
    // The hits and kills seen in the last frame (for tests).
    const std::vector<Hit>& LastHits() const { return lastHits; }
    // The kill feed's lines, newest last, as text without markup.
    std::vector<std::string> FeedText() const;
    // Hit marks on screen now.
    size_t MarksShown() const;

protected:
    void OnCreate() override;
    void OnAfterFrame() override;

private:
    struct Mark {
        af::Handle<af::Object> widget;
        af::Handle<TankController> tank;
        float age = 0;
    };
    struct Line {
        af::Handle<af::Object> widget;
        std::string text;
        float age = 0;
    };
    struct Watched {
        float armour = 0;
        bool destroyed = false;
        float flash = 0;  // seconds of bar flash left
        af::Handle<TankController> lastBy;  // whose shell hit it last
    };

    void FindHits(const std::vector<ShellBursts::Burst>& ended, TankController* player);
    void ShowMark(TankController& tank, float damage, bool dealtByPlayer);
    void AddFeedLine(TankController& victim, TankController* by, TankController* player);
    void Animate(float dt, TankController* player);
    void FlashBars(TankController& tank, float alpha);
    void Play(const af::AudioClipPtr& clip, float volume);
    std::string Name(const TankController& tank, const TankController* player) const;

    af::Handle<af::UiRoot> canvas;
    af::Handle<af::Object> feed;
    af::Handle<af::ImageView> damageFlash;
    std::map<const TankController*, Watched> watched;
    std::deque<Mark> marks;
    std::deque<Line> lines;
    std::vector<Hit> lastHits;
    float damageFlashLeft = 0;
    af::Handle<af::AudioSource> speaker;
    af::AudioClipPtr hitClip, killClip;
};

} // namespace app
