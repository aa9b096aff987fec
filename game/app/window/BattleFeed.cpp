/*
 * Turns each frame's armour readings and shell bursts into hit marks, feed lines, bar flashes and
 * sounds. After a frame the tanks' armour is compared with the values kept from the frame before,
 * the bursts decide who gets the credit, and new marks and lines join the back of their queues.
 * The animation step then ages both queues, fades the widgets and destroys the expired ones.
 * Detection runs before animation, so a mark is placed and a bar lights up in the frame of the hit
 * itself.
 */
#include "game/app/window/BattleFeed.h"

#include <algorithm>
#include <cmath>

#include "game/app/window/AimCanvas.h"
#include "game/app/window/HudSprites.h"
#include "game/app/window/SceneParts.h"
#include "game/battle/GameManager.h"
#include "game/canvas/CanvasWidgets.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Markup.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"

namespace app {
namespace {

using af::UiColor;

// A shell that ended this far from a tank, or nearer, in the frame its armour dropped, hit it.
constexpr float CreditReach = 9;
constexpr float MarkHeight = 3.4f;  // m above the tank's origin
constexpr float MarkRise = 36;      // canvas units a mark floats up over its life
constexpr UiColor Dealt{1.0f, 0.8f, 0.22f, 1};
constexpr UiColor Taken{1.0f, 0.32f, 0.24f, 1};
constexpr const char* AllyInk = "#8fe07a";
constexpr const char* EnemyInk = "#ff7a5c";
constexpr float FeedWidth = 330, LineHeight = 26;

// Rounds to the nearest whole number, halves away from zero: 12.5 gives "13" and 0.4 gives "0".
std::string Figure(float damage) { return std::to_string(static_cast<int>(std::lround(damage))); }

// The flash layer over a bar: a white picture over it, made the first time it flashes.
af::ImageView* FlashLayer(af::Engine& engine, af::Object& bar) {
    // The child's name is the only record that a layer exists, so a bar that replaces another gets
    // its own layer on its first flash.
    af::Object* layer = bar.FindChild("Flash");
    if (!layer) {
        layer = canvas::Stretch(engine, &bar, "Flash");
        // Alpha 0 keeps the new layer unseen until the caller writes the flash's strength into it.
        canvas::Image(layer, {1, 1, 1, 0});
    }
    return layer->GetComponent<af::ImageView>();
}

} // namespace

// Builds the parts that last as long as the canvas; marks and feed lines are made later, on
// demand. Without a sound bank both clips stay empty, and Play then does nothing.
void BattleFeed::OnCreate() {
    af::Engine& engine = GetEngine();
    af::Object* root = &GetObject();
    canvas.Reset(root->GetComponent<af::UiRoot>());
    // The shells tell where they burst from now on (the run keeps the log for later battles).
    if (!engine.Service<ShellBursts>()) engine.AddService<ShellBursts>();

    af::Object* vignette = canvas::Stretch(engine, root, "DamageFlash");
    af::ImageView* flash = canvas::Image(vignette, Taken.WithAlpha(0));
    flash->sprite = HudVignetteSprite;
    damageFlash.Reset(flash);

    // Five lines of 26 and four gaps of 2 need 138 units, within the 26 * 5 + 10 = 140 given here.
    // The offset of 90 holds only until OnAfterFrame finds the team column and moves the feed
    // under it.
    af::Object* column = canvas::Pinned(engine, root, "KillFeed", canvas::TopRight, {-12, 90},
                                    {FeedWidth, LineHeight * static_cast<float>(FeedLines) + 10});
    auto* layout = column->AddComponent<af::VerticalLayout>();
    layout->spacing = 2;
    layout->childAlignment = af::UiAlign::TopRight;
    feed.Reset(column);

    speaker.Reset(root->AddComponent<af::AudioSource>());
    if (const af::SoundBank* bank = engine.Service<af::SoundBank>()) {
        hitClip = bank->Find(af::SoundBank::HitClang);
        killClip = bank->Find(af::SoundBank::KillThud);
    }
}

// The stored text keeps its colour tags, so each line is parsed and the text of its runs joined
// again.
std::vector<std::string> BattleFeed::FeedText() const {
    std::vector<std::string> out;
    for (const Line& line : lines) {
        std::string plain;
        for (const af::UiTextRun& run : af::ParseMarkup(line.text, UiColor::White())) plain += run.text;
        out.push_back(plain);
    }
    return out;
}

// Counts marks whose widget is both alive and active, so one hidden because its tank is out of the
// camera's view is left out.
size_t BattleFeed::MarksShown() const {
    return static_cast<size_t>(std::count_if(marks.begin(), marks.end(), [](const Mark& m) {
        return m.widget && m.widget->IsActive();
    }));
}

void BattleFeed::Play(const af::AudioClipPtr& clip, float volume) {
    if (af::AudioSource* s = speaker.Get(); s && clip) s->PlayOneShot(clip, volume);
}

// Compares addresses, so with no player nobody is called "You".
std::string BattleFeed::Name(const TankController& tank, const TankController* player) const {
    if (&tank == player) return "You";
    return tank.tankNameKey.empty() ? std::string("A tank") : tank.tankNameKey;
}

// Compares each tank with what was stored at the last call, then stores the new readings. `player`
// may be null: hits and kills are still found and the bars still flash, but no marks or sounds
// follow.
void BattleFeed::FindHits(const std::vector<ShellBursts::Burst>& ended, TankController* player) {
    lastHits.clear();
    for (TankController* tank : PartsOf(GetEngine()).tanks) {
        // A tank met for the first time is only noted down, since there is no earlier reading to
        // compare with. This keeps a tank that joins late, or already damaged, from showing as
        // hit.
        auto [it, fresh] = watched.try_emplace(tank, Watched{tank->CurrentArmor(), tank->IsDestroy(), 0});
        Watched& w = it->second;
        if (fresh) continue;
        const float armour = tank->CurrentArmor();
        const bool destroyed = tank->IsDestroy();
        // The margin ignores rounding noise. As the stored value moves along every frame, losses
        // below 0.001 a frame never add up to a hit.
        const bool dropped = armour < w.armour - 1e-3f;
        const bool killed = destroyed && !w.destroyed;
        if (dropped || killed) {
            // The attacker: whose shell ended nearest to the tank in this frame. A shell that
            // finishes a tank already at no armour lowers nothing, but it still made the kill.
            TankController* by = nullptr;
            // Starting at the reach makes one comparison serve as both the range limit and the
            // search for the nearest. With bursts at 7, 4 and 10 m, `best` goes from 9 to 7 to 4
            // and the third is refused. On a tie the later burst wins.
            float best = CreditReach;
            for (const ShellBursts::Burst& e : ended) {
                const float d = af::Distance(e.at, tank->GetObject().Position());
                if (e.owner && d <= best) best = d, by = e.owner.Get();
            }
            // A tank can go a frame or more after the hit that ended it: the last one to hit it
            // made the kill.
            if (by) w.lastBy.Reset(by);
            // Only a kill falls back on the last attacker. A plain drop with no burst near keeps
            // an empty attacker, so it gets a mark only when the tank is the player's own.
            if (!by && killed) by = w.lastBy.Get();
            // Armour below zero counts as zero, so a tank going from 30 to -20 shows 30 damage,
            // not 50.
            const float damage = w.armour - std::max(armour, 0.0f);
            if (dropped) {
                lastHits.push_back({af::Handle<TankController>(tank), af::Handle<TankController>(by), damage});
                w.flash = FlashSeconds;
                // The player's own shots are tested first, so each hit gives at most one mark and
                // one sound. Hits between other tanks go into lastHits and flash the bars, nothing
                // more.
                if (by && by == player) {
                    ShowMark(*tank, damage, true);
                    Play(hitClip, 0.7f);
                } else if (tank == player) {
                    ShowMark(*tank, damage, false);
                    damageFlashLeft = FlashSeconds * 1.5f;
                    Play(hitClip, 0.45f);
                }
            }
            if (killed) {
                AddFeedLine(*tank, by, player);
                if (by && by == player && tank != player) Play(killClip, 0.9f);
            }
        }
        // Stored even when nothing dropped, so repairs raise the base: a tank mended from 40 to 60
        // and then hit down to 50 shows 10.
        w.armour = armour;
        w.destroyed = destroyed;
    }
}

// Builds the mark without a real position; Animate, which runs later in the same frame, puts it
// over the tank. New marks must go to the back with age 0, because Animate removes expired ones
// from the front only.
void BattleFeed::ShowMark(TankController& tank, float damage, bool dealtByPlayer) {
    af::Engine& engine = GetEngine();
    // The cross over the tank, the figure above it (with a dark copy under it, so it reads on sky
    // and on grass alike).
    af::Object* mark = canvas::Placed(engine, &GetObject(), "HitMark", canvas::TopLeft, canvas::Bottom, {0, 0}, {140, 80});
    // Animate uses this group without checking that it is there, so a mark must not be made
    // without one.
    mark->AddComponent<af::FadeGroup>()->blocksInput = false;
    const UiColor ink = dealtByPlayer ? Dealt : Taken;
    if (dealtByPlayer) canvas::Image(canvas::Pinned(engine, mark, "Cross", canvas::Bottom, {0, -17}, {34, 34}), ink)->sprite = HudCrossSprite;
    const std::string text = "<b>-" + Figure(damage) + "</b>";
    canvas::Text(canvas::Pinned(engine, mark, "Shadow", canvas::Top, {2, 18}, {140, 34}), text, 28)->color = {0, 0, 0, 0.6f};
    af::Label* figure = canvas::Text(canvas::Pinned(engine, mark, "Damage", canvas::Top, {0, 16}, {140, 34}), text, 28);
    figure->color = ink;
    marks.push_back({af::Handle<af::Object>(mark), af::Handle<TankController>(&tank), 0});
}

void BattleFeed::AddFeedLine(TankController& victim, TankController* by, TankController* player) {
    af::Engine& engine = GetEngine();
    af::Object* column = feed.Get();
    if (!column) return;
    // With no player there is no side to compare with, and both names take the ally colour.
    const bool playerSide = !player || victim.team == player->team;
    const std::string victimName = "<color=" + std::string(playerSide ? AllyInk : EnemyInk) + ">" + Name(victim, player) + "</color>";
    std::string text = victimName + " destroyed";
    if (by) {
        const bool byPlayerSide = !player || by->team == player->team;
        text = "<color=" + std::string(byPlayerSide ? AllyInk : EnemyInk) + ">" + Name(*by, player) + "</color> destroyed " +
               victimName;
    }
    af::Object* line = engine.CreateObject("FeedLine", column);
    af::EnsureWidgetRect(*line).SetFixed(canvas::TopRight, canvas::TopRight, {0, 0}, {FeedWidth, LineHeight});
    canvas::Image(line, {0.03f, 0.04f, 0.03f, 0.6f});
    // Needed by Animate, which sets the line's alpha through it unchecked.
    line->AddComponent<af::FadeGroup>()->blocksInput = false;
    canvas::Text(canvas::Stretch(engine, line, "Text", {8, 8, 0, 0}), text, 17, af::UiAlign::Right);
    lines.push_back({af::Handle<af::Object>(line), text, 0});

    // A sixth line pushes out the oldest at once, whatever its age. The entry is removed even if
    // its widget has already gone, so the loop always ends.
    while (lines.size() > FeedLines) {
        if (af::Object* old = lines.front().widget.Get()) engine.Destroy(old);
        lines.pop_front();
    }
}

// The two bars are looked up separately because a tank may lack either. Passing 0 clears the
// flash.
void BattleFeed::FlashBars(TankController& tank, float alpha) {
    af::Engine& engine = GetEngine();
    if (tank.ingameTankInfo) FlashLayer(engine, tank.ingameTankInfo->GetObject())->color.a = alpha;
    if (af::Object* bar = tank.GetObject().FindChild("ArmorIndicator")) FlashLayer(engine, *bar)->color.a = alpha;
}

void BattleFeed::Animate(float dt, TankController* player) {
    af::Engine& engine = GetEngine();
    const SceneParts scene = PartsOf(engine);
    af::CameraView* view = scene.camera ? scene.camera->GetObject().GetComponent<af::CameraView>() : nullptr;
    af::UiRoot* root = canvas.Get();
    for (Mark& m : marks) {
        m.age += dt;
        af::Object* widget = m.widget.Get();
        TankController* tank = m.tank.Get();
        // A mark without a widget has still aged above, so it leaves the queue on time.
        if (!widget) continue;
        af::UiVec2 at;
        // A destroyed tank's object is gone from view; its mark stays where it was.
        const bool inFront = view && root && tank &&
                             CanvasProjection(*root, *view).ToCanvas(tank->GetObject().Position() + af::Vec3{0, MarkHeight, 0}, at);
        // A live tank's mark is hidden while the tank is out of view. If the tank's handle has
        // gone empty, inFront is false and neither line applies, so the mark keeps its last place
        // and just fades.
        if (tank && !tank->IsDestroy()) widget->SetActive(inFront);
        // Canvas y grows downwards, so subtracting lifts the mark: at 0.8 s of its 1.6 s it stands
        // 18 units up.
        if (inFront) af::EnsureWidgetRect(*widget).position = {at.x, at.y - MarkRise * m.age / MarkSeconds};
        // Full strength for the first 1.1 s, then down to nothing over the last 0.5 s; at 1.35 s
        // alpha is 0.5.
        const float fade = std::clamp((MarkSeconds - m.age) / 0.5f, 0.0f, 1.0f);
        widget->GetComponent<af::FadeGroup>()->SetAlpha(fade);
    }
    // Checking the front is enough: entries are added at age 0 and all age by the same step, so
    // the oldest is first. Removal waits until the loop above is done with the queue.
    while (!marks.empty() && marks.front().age >= MarkSeconds) {
        if (af::Object* w = marks.front().widget.Get()) engine.Destroy(w);
        marks.pop_front();
    }
    // Lines stay opaque for five seconds and fade over the sixth, so at 5.5 s alpha is 0.5.
    for (Line& l : lines) {
        l.age += dt;
        if (af::Object* w = l.widget.Get())
            w->GetComponent<af::FadeGroup>()->SetAlpha(std::clamp((FeedSeconds - l.age) / 1.0f, 0.0f, 1.0f));
    }
    while (!lines.empty() && lines.front().age >= FeedSeconds) {
        if (af::Object* w = lines.front().widget.Get()) engine.Destroy(w);
        lines.pop_front();
    }
    for (auto& [tank, w] : watched) {
        if (w.flash <= 0) continue;
        // Stopping at exactly 0 gives one last pass with alpha 0, which clears the layer before
        // the check above starts to skip this tank.
        w.flash = std::max(0.0f, w.flash - dt);
        // The key may belong to a tank that is gone, so it is only compared with the scene's
        // present tanks and never followed. Halfway through, at 0.225 s left, alpha is 0.85 * 0.5
        // = 0.425.
        for (TankController* t : scene.tanks)
            if (t == tank) FlashBars(*t, 0.85f * w.flash / FlashSeconds);
    }
    damageFlashLeft = std::max(0.0f, damageFlashLeft - dt);
    // The player's flash starts at 0.45 * 1.5 = 0.675 s, so the cap holds alpha at 0.5 for the
    // first 0.225 s and the rest fades over 0.45 s.
    if (af::ImageView* f = damageFlash.Get()) f->color.a = 0.5f * std::min(1.0f, damageFlashLeft / FlashSeconds);
    (void)player;
}

void BattleFeed::OnAfterFrame() {
    af::Engine& engine = GetEngine();
    const SceneParts scene = PartsOf(engine);
    std::vector<ShellBursts::Burst> ended;
    // Without the service the list stays empty: drops in armour are still found, but no burst can
    // be credited.
    if (ShellBursts* bursts = engine.Service<ShellBursts>()) ended = bursts->Take();
    FindHits(ended, scene.player);
    // The feed hangs under the right-hand team column, however many bars it holds.
    if (af::Object* column = feed.Get())
        if (GameManager* hub = GameManager::instance(engine); hub && hub->rightTeamContainer) {
            const af::UiBox bars = af::EnsureWidgetRect(*hub->rightTeamContainer).CanvasRect();
            // Starts from the column's top, so a column with no active bars still gives a place.
            // If the lowest bar ends at 150 the feed goes to 160, and it never sits above 20.
            float bottom = bars.y;
            for (af::Object* bar : hub->rightTeamContainer->Children())
                if (bar->IsActiveSelf()) bottom = std::max(bottom, af::EnsureWidgetRect(*bar).CanvasRect().Bottom());
            af::EnsureWidgetRect(*column).position.y = std::max(bottom + 10, 20.0f);
        }
    // Real time: the marks and lines fade on while the battle is frozen behind its result.
    Animate(engine.time.unscaledDeltaTime, scene.player);
}

} // namespace app
