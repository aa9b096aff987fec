#include "game/app/window/BattleDressing.h"

#include <algorithm>
#include <cmath>

#include "game/app/window/HudSprites.h"
#include "game/app/window/SceneParts.h"
#include "game/app/window/TankIcons.h"
#include "game/battle/GameManager.h"
#include "game/combat/ArmorIndicator.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/ParticleEmitter.h"

namespace app {
namespace {

// Canvas units of the bar's world canvas: one per centimetre.
constexpr float UnitsPerMetre = 100;

af::ImageView* Layer(af::Engine& engine, af::Object* parent, const char* name, af::UiColor color, float inset) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetStretch({inset, inset, inset, inset});
    auto* image = o->AddComponent<af::ImageView>();
    image->color = color;
    return image;
}

} // namespace

// The tank's picture in its team bar (drawn by the window once per run, TankIcons).
void BattleDressing::ShowIcon(TankController& tank) {
    IngameTankInfo* info = tank.ingameTankInfo;
    af::Object* picture = info && info->avatar ? info->avatar->GetObject().FindChild("Picture") : nullptr;
    if (!picture) return;
    picture->GetComponent<af::ImageView>()->sprite = TankIcons::Key(tank.tankNameKey);
    picture->SetActive(true);
}

void BattleDressing::Dress(TankController& tank, bool playerSide, bool isPlayer) {
    af::Engine& engine = GetEngine();
    Dressed d;
    d.tank.Reset(&tank);

    // The player has the HUD's bar; one over the own turret would sit in the middle of the view.
    if (!isPlayer) {
        af::Object* holder = engine.CreateObject("ArmorIndicator", &tank.GetObject());
        auto* canvas = holder->AddComponent<af::UiRoot>();
        canvas->worldSpace = true;
        canvas->worldSize = {BarWidth, BarHeight};
        canvas->SetReferenceResolution(BarWidth * UnitsPerMetre, BarHeight * UnitsPerMetre);
        Layer(engine, holder, "Frame", {0.02f, 0.02f, 0.02f, 0.85f}, 0);
        af::ImageView* fill = Layer(engine, holder, "Fill",
                                    playerSide ? af::UiColor{0.32f, 0.80f, 0.30f, 1} : af::UiColor{0.90f, 0.24f, 0.16f, 1},
                                    4);
        fill->fillMethod = af::FillMethod::Horizontal;
        auto* bar = holder->AddComponent<ArmorIndicator>();
        bar->indicator = fill;
        bar->MaxValue(tank._baseArmor);
        bar->Value(tank.CurrentArmor());
        d.bar.Reset(bar);
    }

    if (engineLoop) {
        auto* sound = engine.CreateObject("EngineSound", &tank.GetObject())->AddComponent<af::AudioSource>();
        sound->clip = engineLoop;
        sound->loop = true;
        sound->spatial = true;
        sound->minDistance = 6;
        sound->maxDistance = 180;
        sound->volume = isPlayer ? 0.45f : 0.35f;
        sound->pitch = IdlePitch;
        sound->Play();
        d.engine.Reset(sound);
    }
    tanks.push_back(std::move(d));
}

void BattleDressing::OnFrame() {
    const SceneParts scene = PartsOf(GetEngine());
    const TankController* player = scene.player;
    for (TankController* tank : scene.tanks) {
        const bool known = std::any_of(tanks.begin(), tanks.end(), [&](const Dressed& d) { return d.tank.Get() == tank; });
        if (known) continue;
        const bool playerSide = player ? tank->team == player->team : true;
        Dress(*tank, playerSide, tank == player);
    }

    for (Dressed& d : tanks) {
        TankController* tank = d.tank.Get();
        if (!tank) continue;
        // The spawner gives a tank its bar after the tank itself.
        if (tank->ingameTankInfo && d.iconOn.Get() != tank->ingameTankInfo) {
            ShowIcon(*tank);
            d.iconOn.Reset(tank->ingameTankInfo);
        }
        if (ArmorIndicator* bar = d.bar.Get()) {
            // The base armour is known only once the spawner has given the tank its statistics.
            if (bar->MaxValue() != tank->_baseArmor) bar->MaxValue(tank->_baseArmor);
            if (bar->Value() != tank->CurrentArmor()) bar->Value(std::max(tank->CurrentArmor(), 0.0f));
        }
        if (af::AudioSource* sound = d.engine.Get()) {
            const af::DriveController* drive = tank->driveController;
            float share = 0;
            if (drive && drive->maxSpeed > 0) share = std::min(std::fabs(drive->SpeedKmh()) / drive->maxSpeed, 1.0f);
            sound->pitch = IdlePitch + (FullPitch - IdlePitch) * share;
        }
    }
    SoundExplosions();
}

void BattleDressing::OnFirstFrame() {
    if (const af::SoundBank* bank = GetEngine().Service<af::SoundBank>()) {
        engineLoop = bank->Find(af::SoundBank::EngineLoop);
        explosion = bank->Find(af::SoundBank::Explosion);
    }
    // The HUD draws plain rectangles; the reload ring and the fire button read better round.
    const SceneParts scene = PartsOf(GetEngine());
    if (scene.reloadRing) scene.reloadRing->sprite = HudRingSprite;
    if (scene.fireImage) scene.fireImage->sprite = HudDiscSprite;
    // The detection marker: corner brackets round the tank rather than a square over it.
    if (GameManager* hub = GameManager::instance(GetEngine()); hub && hub->targetImage) {
        hub->targetImage->sprite = HudBracketSprite;
        hub->targetImage->color = {1.0f, 0.3f, 0.22f, 0.95f};
    }
}

void BattleDressing::OnAfterFrame() { FollowPlayerTurret(); }

void BattleDressing::FollowPlayerTurret() {
    const SceneParts scene = PartsOf(GetEngine());
    if (!scene.camera) return;
    TankController* player = scene.player;
    if (audio) audio->SetListener(&scene.camera->GetObject());
    if (!player || cameraOn.Get() == player) return;
    // Only while the camera is on the player's tank: the camera switcher may point it elsewhere.
    if (scene.camera->Target() != &player->GetObject()) return;
    af::GunController* gun = player->Gun();
    if (!gun || !gun->Turret()) return;
    // Further back and higher than the kit's default, so the own tank sits low in the picture
    // and the ground ahead, where the enemies are, stays in view over the turret.
    af::FollowCamera& camera = *scene.camera;
    camera.distance = CameraDistance;
    camera.height = CameraHeight;
    camera.lookHeight = CameraLookHeight;
    camera.SetTarget(&player->GetObject(), gun->Turret());
    cameraOn.Reset(player);
}

void BattleDressing::SoundExplosions() {
    if (!explosion) return;
    af::Engine& engine = GetEngine();
    std::unordered_set<const af::ParticleEmitter*> now;
    for (af::ParticleEmitter* emitter : engine.FindAll<af::ParticleEmitter>()) {
        if (emitter->Kind() != af::ParticleKind::ExplosionBurst) continue;
        now.insert(emitter);
        if (heardBlasts.count(emitter)) continue;
        af::Object* holder = engine.CreateObject("ExplosionSound");
        holder->localPosition = emitter->GetObject().Position();
        auto* source = holder->AddComponent<af::AudioSource>();
        source->clip = explosion;
        source->spatial = true;
        source->minDistance = 10;
        source->maxDistance = 400;
        source->Play();
        engine.Destroy(holder, static_cast<float>(explosion->Seconds()) + 0.1f);
    }
    // Forget the blasts that are gone, so a new emitter at a reused address is heard.
    heardBlasts = std::move(now);
}

} // namespace app
