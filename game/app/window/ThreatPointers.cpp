/*
 * Keeps a short memory of the enemies that threaten the player and points arrows at those outside
 * the picture. After each frame Track brings the list of known enemies up to date and sounds the
 * alert, then Point projects that list onto the canvas, merges enemies whose arrows would overlap
 * and fills a fixed set of arrow widgets. Track has to run first, since Point takes both the
 * enemies and their sighted flag from the list.
 */
#include "game/app/window/ThreatPointers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/ai/StatePatternEnemy.h"
#include "game/app/window/AimCanvas.h"
#include "game/app/window/HudSprites.h"
#include "game/app/window/SceneParts.h"
#include "game/canvas/CanvasWidgets.h"
#include "game/combat/TankController.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"

namespace app {
namespace {

constexpr af::UiColor Sighted{1.0f, 0.26f, 0.2f, 0.95f};
constexpr af::UiColor Detected{1.0f, 0.68f, 0.2f, 0.95f};
constexpr float AlertGap = 2.5f;  // seconds between two alerts at the most

// Whether the tank's brain has the player as its target: it chases or attacks the player.
bool HasPlayerInSights(const TankController& enemy, const TankController& player) {
    const auto* brain = enemy.GetObject().GetComponent<StatePatternEnemy>();
    // A tank without this brain has no target to read and can be noticed by distance alone.
    return brain && brain->target.Get() == &player;
}

} // namespace

bool ThreatPointers::IsKnown(const TankController* tank) const {
    return std::any_of(known.begin(), known.end(), [&](const Known& k) { return k.tank.Get() == tank; });
}

void ThreatPointers::OnCreate() {
    af::Engine& engine = GetEngine();
    canvas.Reset(GetObject().GetComponent<af::UiRoot>());
    // The arrows are made once and hidden; Point reuses them by index and finds the distance label
    // by its name, "Range".
    for (int i = 0; i < MaxPointers; ++i) {
        af::Object* arrow =
            canvas::Placed(engine, &GetObject(), "EnemyPointer", canvas::TopLeft, canvas::Center, {0, 0}, {34, 34});
        canvas::Image(arrow, Detected)->sprite = HudArrowSprite;
        af::Label* range = canvas::Text(canvas::Pinned(engine, arrow, "Range", canvas::Center, {0, 0}, {90, 22}), "", 16);
        range->color = {1, 1, 1, 0.95f};
        arrow->SetActive(false);
        arrows.emplace_back(arrow);
    }
    speaker.Reset(GetObject().AddComponent<af::AudioSource>());
    if (const af::SoundBank* bank = engine.Service<af::SoundBank>()) alert = bank->Find(af::SoundBank::AlertBeep);
}

void ThreatPointers::Track(float dt) {
    const SceneParts scene = PartsOf(GetEngine());
    const TankController* player = scene.player;
    sinceAlert += dt;
    if (!player || player->IsDestroy()) {
        // Forgetting them here makes the same enemies count as new again once there is a living
        // player.
        known.clear();
        return;
    }
    // The whole list ages first and those noticed below are set back to 0, so what grows older is
    // an enemy out of notice.
    for (Known& k : known) k.unseenFor += dt;
    bool fresh = false;
    const float radius = player->CurrentDetectRadius();
    for (TankController* tank : scene.tanks) {
        if (tank == player || tank->team == player->team || tank->IsDestroy()) continue;
        const bool sees = HasPlayerInSights(*tank, *player);
        const bool inRange = af::Distance(tank->GetObject().Position(), player->GetObject().Position()) <= radius;
        if (!sees && !inRange) continue;
        auto it = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.tank.Get() == tank; });
        if (it == known.end()) {
            known.push_back({af::Handle<TankController>(tank), 0, sees});
            fresh = true;
        } else {
            fresh = fresh || (sees && !it->seesPlayer);
            it->unseenFor = 0;
            // An enemy that fails both tests above does not get here and keeps its last flag, and
            // so its colour, until it is forgotten.
            it->seesPlayer = sees;
        }
    }
    std::erase_if(known, [](const Known& k) {
        // The empty-handle test has to stay first, as the next one dereferences the tank.
        return !k.tank || k.tank->IsDestroy() || k.unseenFor > MemorySeconds;
    });
    // An alert that falls within the gap is dropped, not delayed: after a beep at 0 s, a newcomer
    // at 1 s is silent and another at 3 s beeps.
    if (fresh && sinceAlert >= AlertGap && alert)
        if (af::AudioSource* s = speaker.Get()) {
            s->PlayOneShot(alert, 0.5f);
            sinceAlert = 0;
        }
}

void ThreatPointers::Point() {
    shown.clear();
    const SceneParts scene = PartsOf(GetEngine());
    af::UiRoot* root = canvas.Get();
    af::CameraView* view = scene.camera ? scene.camera->GetObject().GetComponent<af::CameraView>() : nullptr;
    // When this is false, as with time stopped, no candidates are gathered and the last loop hides
    // the arrows; `known` is left as it is.
    const bool live = root && view && scene.player && !scene.player->IsDestroy() && GetEngine().time.timeScale != 0;
    struct Candidate {
        const TankController* tank;
        af::UiVec2 edge;
        float degrees;
        float metres;
        bool sees;
    };
    std::vector<Candidate> out;
    if (live) {
        const CanvasProjection project(*root, *view);
        const af::Vec3 from = scene.player->GetObject().Position();
        for (const Known& k : known) {
            const TankController* tank = k.tank.Get();
            if (!tank) continue;
            af::UiVec2 edge;
            float degrees = 0;
            if (project.OnScreenOrEdge(tank->GetObject().Position() + af::Vec3{0, 1.5f, 0}, EdgeInset, edge, degrees))
                continue;  // in the picture, under its own armour bar
            out.push_back({tank, edge, degrees, af::Distance(tank->GetObject().Position(), from), k.seesPlayer});
        }
    }
    // Nearest first: an enemy whose arrow would lie on one already placed joins that arrow (it
    // turns red if any of them has the player in its sights) and the arrow says how many more.
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.metres < b.metres; });
    for (const Candidate& c : out) {
        // Compared with the placed arrow's own spot, that of its nearest enemy, so a group does
        // not drift as more join.
        auto same = std::find_if(shown.begin(), shown.end(), [&](const Shown& other) {
            return std::hypot(other.at.x - c.edge.x, other.at.y - c.edge.y) < GroupDistance;
        });
        if (same != shown.end()) {
            ++same->count;
            same->seesPlayer = same->seesPlayer || c.sees;
            continue;
        }
        // With all arrows in use a farther enemy gets none of its own, but the loop goes on
        // because later ones may still join a placed arrow. This also keeps `arrows[i]` below in
        // range.
        if (shown.size() >= arrows.size()) continue;
        shown.push_back({c.edge, c.degrees, c.tank, 1, c.metres, c.sees});
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        // 0 degrees gives (0, -1) and 90 gives (1, 0); the label then goes to (0, 34) or (-40, 0)
        // from the arrow.
        const float dx = std::sin(s.degrees * af::DegToRad), dy = -std::cos(s.degrees * af::DegToRad);
        af::Object* arrow = arrows[i].Get();
        arrow->SetActive(true);
        af::EnsureWidgetRect(*arrow).position = s.at;
        auto* image = arrow->GetComponent<af::ImageView>();
        image->rotation = s.degrees;
        image->color = s.seesPlayer ? Sighted : Detected;
        // The distance sits on the screen's side of the arrow.
        af::Object* label = arrow->FindChild("Range");
        af::EnsureWidgetRect(*label).position = {-dx * 40, -dy * 34};
        // A nearest enemy at 47.6 m in a group of three reads "48 m +2".
        std::string text = std::to_string(static_cast<int>(std::lround(s.metres))) + " m";
        if (s.count > 1) text += " +" + std::to_string(s.count - 1);
        label->GetComponent<af::Label>()->SetText(text);
    }
    for (size_t i = shown.size(); i < arrows.size(); ++i)
        if (af::Object* a = arrows[i].Get()) a->SetActive(false);
}

void ThreatPointers::OnAfterFrame() {
    Track(GetEngine().time.deltaTime);
    Point();
}

} // namespace app
