/*
 * Plays the steps of a menu script in order against a live game and stops at the first that fails.
 * Run hands each step to Do, whose helpers answer with an empty string for success or the reason
 * in words. All waiting goes through ScriptRunner::Frame, which runs the host's frame and then
 * sees to the autopilot and the placeholder advertisement. Widgets are looked up by name again
 * after frames have run instead of being kept, since a frame may destroy them.
 */
#include "game/app/ScriptRunner.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "game/ads/VexAdsManager.h"
#include "game/app/Autopilot.h"
#include "game/app/TutorialPilot.h"
#include "game/battle/GameManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/WidgetRect.h"
#include "platform/ui/UiRoot.h"

namespace app {
namespace {

// "A/B" gives "A" and "B". Empty parts are kept, so "A//B" gives three, the middle one matching
// only an object without a name.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The last part names the object, the earlier ones its ancestors, in order, nearest last.
bool Matches(const af::Object& object, const std::vector<std::string>& parts) {
    if (parts.empty() || object.Name() != parts.back()) return false;
    size_t want = parts.size() - 1;
    // Ancestors between the named ones are skipped over: "A/C" matches a C under B under A. The
    // walk goes upwards, so the names are used up from the last to the first, and the match holds
    // when none is left.
    for (const af::Object* up = object.Parent(); up && want > 0; up = up->Parent())
        if (up->Name() == parts[want - 1]) --want;
    return want == 0;
}

// Parents are added before their children, an order FindWidgets relies on when it reverses the
// list. A destroyed object ends the walk for everything below it too.
void Collect(af::Object& object, const std::vector<std::string>& parts, std::vector<af::Object*>& out) {
    if (object.IsDestroyed()) return;
    if (Matches(object, parts)) out.push_back(&object);
    for (af::Object* child : object.Children()) Collect(*child, parts, out);
}

af::Object* HouseCard(af::Engine& engine) {
    if (auto* ads = engine.Service<af::AdsService>())
        if (auto* house = dynamic_cast<af::HouseAdsProvider*>(&ads->Provider())) return house->Card();
    return nullptr;
}

// A card without such a button is left as it is; the caller finds out by looking for the card
// again a frame later.
void ClickClose(af::Object* card) {
    for (af::ButtonWidget* b : card->GetComponentsInChildren<af::ButtonWidget>())
        if (b->GetObject().Name() == "CloseButton") b->Click();
}

// What a player's tap on the middle of `object` would land on instead of it (a panel over it),
// or null when the tap reaches it.
af::Object* Covering(af::Engine& engine, af::Object& object) {
    auto* canvas = object.GetComponentInParent<af::UiRoot>();
    if (!canvas) return nullptr;
    // The box read next must reflect changes made since the last layout, or the tap point could be
    // off.
    canvas->UpdateLayout();
    const af::UiBox box = af::EnsureWidgetRect(object).ScreenRect();
    af::Object* hit = af::PointerTarget(engine, box.x + box.w / 2, box.y + box.h / 2);
    // A hit on a descendant, such as the label on a button, counts as reaching the object, and so
    // does hitting nothing at all.
    return hit && hit != &object && !hit->IsChildOf(&object) ? hit : nullptr;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "'" : " or '") + n + "'";
    return out;
}

} // namespace

std::vector<af::Object*> FindWidgets(af::Engine& engine, const std::string& path) {
    const std::vector<std::string> parts = Split(path);
    std::vector<af::UiRoot*> canvases = engine.FindAll<af::UiRoot>();
    // Stable, so canvases with equal sort orders keep the order in which the engine listed them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const af::UiRoot* a, const af::UiRoot* b) { return a->sortOrder < b->sortOrder; });
    std::vector<af::Object*> found;
    // A canvas nested in another is skipped here because Collect reaches it from the outer one;
    // starting from both would list its widgets twice.
    for (af::UiRoot* canvas : canvases)
        if (!canvas->GetObject().Parent() || !canvas->GetObject().Parent()->GetComponentInParent<af::UiRoot>())
            Collect(canvas->GetObject(), parts, found);
    // Before this, lower canvases come first and parents stand before children. Reversed, the
    // highest sort order leads, and within a canvas children precede parents and later siblings
    // precede earlier ones.
    std::reverse(found.begin(), found.end());
    return found;
}

bool IsShown(const af::Object& object) {
    if (!object.IsActive() || object.IsDestroyed()) return false;
    const af::UiRoot* canvas = object.GetComponentInParent<af::UiRoot>();
    if (!canvas || !canvas->IsEnabled()) return false;
    float alpha = 1;
    // Fades multiply from the object up to the root: two groups at 0.5 leave 0.25, which still
    // counts as shown, while a single enabled group at 0 hides everything below it.
    for (const af::Object* o = &object; o; o = o->Parent())
        for (const af::FadeGroup* g : o->GetComponents<af::FadeGroup>())
            if (g->IsEnabled()) alpha *= g->Alpha();
    return alpha > 0;
}

// Meant to be called after every frame: it does nothing until the tank exists and leaves a pilot
// that is already there alone, so a new battle's tank is picked up without further calls.
void EngageAutopilot(af::Engine& engine) {
    // The tutorial's tank has a pilot of its own, which does the lessons' tasks.
    if (TutorialManager* tutorial = TutorialManager::instance(engine)) {
        if (!tutorial->playerController) return;
        af::Object& tank = tutorial->playerController->GetObject();
        if (!tank.GetComponent<TutorialPilot>()) tank.AddComponent<TutorialPilot>();
        // Returns even when the pilot was there already, so a tutorial tank never gets the
        // ordinary Autopilot as well.
        return;
    }
    GameManager* hub = GameManager::instance(engine);
    if (!hub || !hub->playerController) return;
    af::Object& tank = hub->playerController->GetObject();
    if (tank.GetComponent<Autopilot>()) return;
    auto* pilot = tank.AddComponent<Autopilot>();
    // Online, the round's list holds the other players' tanks too.
    if (MultiplayerManager* round = MultiplayerManager::instance(engine)) pilot->tankList = &round->allTanks;
}

ScriptRunner::ScriptRunner(ScriptHost& h, std::ostream* out) : host(h), progress(out) {}

double ScriptRunner::Now() const { return host.Engine().time.realtimeSinceStartup; }

void ScriptRunner::Frame() {
    host.Frame();
    af::Engine& engine = host.Engine();
    // Done after the host's frame, so a tank made in that frame has its pilot before the next one.
    if (autopilot) EngageAutopilot(engine);
    // A development build's placeholder has paid already; a player closes it at once.
    if (VexAdsManager* ads = VexAdsManager::Instance(engine))
        if (ads->adCanvasGO && ads->adCanvasGO->IsActive() && ads->fakeAdevertButton) ads->fakeAdevertButton->Click();
}

std::string ScriptRunner::ClearAdvertisements() {
    af::Engine& engine = host.Engine();
    // Taken once per call, so the patience covers all cards that follow one another, not each card
    // anew.
    const double start = Now();
    // Our own advertisement runs its time and closes itself: watched to the end, as a player
    // who wants the reward does.
    while (af::Object* card = HouseCard(engine)) {
        if (engine.QuitRequested()) return "the game quit";
        if (Now() - start > AdvertisementPatience) {
            // The tap gets one frame to take effect. If a card is still up after that, the step
            // fails instead of waiting on.
            ClickClose(card);
            Frame();
            if (HouseCard(engine)) return "an advertisement stays on the screen and cannot be closed";
            break;
        }
        Frame();
    }
    return {};
}

std::string ScriptRunner::RunFor(double seconds) {
    const double until = Now() + seconds;
    // The clock is checked before each frame, so a wait of 0 seconds runs none, and the last frame
    // may carry a wait past its end.
    while (Now() < until) {
        if (host.Engine().QuitRequested()) return "the game quit";
        Frame();
    }
    return {};
}

// The names are alternatives in order of preference: the first object that passes every check is
// tapped, and the rest are not tried. A failed check moves on to the next match, so a hidden
// widget does not block a visible one of the same name.
std::string ScriptRunner::Click(const ScriptStep& step) {
    if (std::string why = ClearAdvertisements(); !why.empty()) return why;
    af::Engine& engine = host.Engine();
    std::string why;
    for (const std::string& name : step.names) {
        const std::vector<af::Object*> found = FindWidgets(engine, name);
        for (af::Object* object : found) {
            auto* button = object->GetComponent<af::ButtonWidget>();
            if (!IsShown(*object)) {
                // The weakest reason, so it never replaces one already found. If one match is
                // covered and a later one hidden, the message still tells of the cover.
                if (why.empty()) why = "'" + name + "' is not shown";
                continue;
            }
            if (!button) {
                why = "'" + name + "' is not a button";
                continue;
            }
            if (!button->IsClickable()) {
                why = "'" + name + "' cannot be tapped now";
                continue;
            }
            if (af::Object* cover = Covering(engine, *object)) {
                why = "'" + name + "' is covered by '" + cover->Name() + "'";
                continue;
            }
            button->Click();
            // Gives the tap's effects a frame to happen before the next step looks at the game.
            Frame();
            return {};
        }
        if (found.empty() && why.empty()) why = "there is no widget named '" + name + "'";
    }
    if (step.names.size() > 1) return "none of " + Joined(step.names) + " can be tapped (" + why + ")";
    return why;
}

// Looks once, without waiting for the text to appear. Only the first name is used, and the text
// may be any part of a label: "Level 1" is also found in "Level 12". Labels passed over as hidden
// do not appear in the failure message.
std::string ScriptRunner::Expect(const ScriptStep& step) {
    if (std::string why = ClearAdvertisements(); !why.empty()) return why;
    const std::string& name = step.names.front();
    const std::vector<af::Object*> found = FindWidgets(host.Engine(), name);
    if (found.empty()) return "there is no widget named '" + name + "'";
    std::vector<std::string> seen;
    for (af::Object* object : found) {
        if (!IsShown(*object)) continue;
        for (af::Label* label : object->GetComponentsInChildren<af::Label>()) {
            if (!label->IsEnabled() || !IsShown(label->GetObject())) continue;
            if (label->Text().find(step.text) != std::string::npos) return {};
            seen.push_back(label->Text());
        }
    }
    if (seen.empty()) return "no label is shown at '" + name + "'";
    std::string texts;
    for (const std::string& t : seen) texts += (texts.empty() ? "'" : ", '") + t + "'";
    return "'" + name + "' shows " + texts + ", not '" + step.text + "'";
}

// Success needs the condition to hold on two looks in a row with a frame between them, so even a
// scene or widget that is already there costs one frame. If it fails in between, `arrived` drops
// back to false and the count starts again.
std::string ScriptRunner::Until(const ScriptStep& step, bool scene) {
    af::Engine& engine = host.Engine();
    const double until = Now() + step.seconds;
    bool arrived = false;
    while (true) {
        if (scene) {
            // The scene must have had a frame, so its first-frame wiring is done.
            const bool current = engine.SceneName() == step.names.front() && !engine.SceneLoadPending();
            if (current && arrived) return {};
            arrived = current;
        } else {
            // Being shown is enough here; a widget under a panel counts too, unlike in Click.
            bool shown = false;
            for (const std::string& name : step.names)
                for (af::Object* object : FindWidgets(engine, name)) shown = shown || IsShown(*object);
            // One frame more, as for a scene: what came with the widget has had its first frame.
            if (shown && arrived) return {};
            arrived = shown;
        }
        if (engine.QuitRequested()) return "the game quit";
        // Checked after the look, so a condition met on the last frame wins over the timeout.
        if (Now() >= until) {
            std::ostringstream out;
            out << "timed out after " << step.seconds << " s waiting for "
                << (scene ? "the scene '" + step.names.front() + "' (now '" + engine.SceneName() + "')"
                          : Joined(step.names) + " to be shown");
            return out.str();
        }
        Frame();
    }
}

std::string ScriptRunner::Do(const ScriptStep& step) {
    switch (step.kind) {
    case ScriptStep::Kind::Click: return Click(step);
    case ScriptStep::Kind::Wait: return RunFor(step.seconds);
    case ScriptStep::Kind::UntilVisible: return Until(step, false);
    case ScriptStep::Kind::UntilScene: return Until(step, true);
    case ScriptStep::Kind::Expect: return Expect(step);
    case ScriptStep::Kind::Autopilot:
        // Turning it on only sets the flag; the pilot is added by the next Frame.
        autopilot = step.on;
        // Clearing the flag only stops new pilots from being added, so one that is already driving
        // has to be destroyed, in a battle here and in the tutorial below.
        if (!autopilot)
            if (GameManager* hub = GameManager::instance(host.Engine()); hub && hub->playerController)
                if (auto* pilot = hub->playerController->GetObject().GetComponent<Autopilot>())
                    host.Engine().Destroy(pilot);
        if (!autopilot)
            if (TutorialManager* tutorial = TutorialManager::instance(host.Engine()); tutorial && tutorial->playerController)
                if (auto* pilot = tutorial->playerController->GetObject().GetComponent<TutorialPilot>())
                    host.Engine().Destroy(pilot);
        return {};
    case ScriptStep::Kind::Screenshot: {
        if (!host.Draws()) {
            // Without a window the same script runs on; the picture is all that is missing.
            if (progress)
                *progress << "line " << step.line << ": screenshot refused: nothing is drawn without a window ("
                          << step.text << " not written)\n";
            // Counted but not failed: the total reaches the caller through ScriptResult.
            ++refused;
            return {};
        }
        // Waiting out an advertisement runs frames, so the picture shows the game after it has
        // gone.
        if (std::string why = ClearAdvertisements(); !why.empty()) return why;
        std::string why;
        if (host.Screenshot(step.text, &why)) return {};
        return "no screenshot: " + why;
    }
    }
    return "unknown step";
}

ScriptResult ScriptRunner::Run(const std::vector<ScriptStep>& steps) {
    ScriptResult result;
    for (const ScriptStep& step : steps) {
        if (progress) *progress << "line " << step.line << ": " << Describe(step) << "\n" << std::flush;
        // Looked at before each step only, so a script whose last tap quits the game still ends
        // well, while any step after that tap fails.
        if (host.Engine().QuitRequested()) {
            result = {false, step.line, "the game quit before this step", refused};
            return result;
        }
        if (std::string why = Do(step); !why.empty()) {
            result = {false, step.line, why, refused};
            return result;
        }
    }
    // Failures returned above, so `ok` still has its default of true.
    result.refusedScreenshots = refused;
    return result;
}

} // namespace app
