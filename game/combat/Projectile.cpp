#include "game/combat/Projectile.h"

#include "game/battle/DestroyableObject.h"
#include "game/combat/ShellBursts.h"
#include "game/combat/CombatContext.h"
#include "game/combat/NetworkView.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

void Projectile::OnCreate() {
    if (ShellWatcher* w = watcher(GetEngine())) w->ShellMade(*this);
}

void Projectile::OnEnable() {
    // The engine names a template's copy only after the template has built it, so the row is
    // looked up once the shell has its "(Clone)" name: before its first step or frame.
    rowPending = true;
}

void Projectile::SetUp() {
    if (rowPending) TakeRow();
    if (!bodyReady) {
        bodyReady = true;
        rigid = GetObject().GetComponent<af::Body>();
        // Fast and small: swept, so it cannot pass through a hull between two steps.
        if (rigid) rigid->SetContinuousCollision(true);
    }
}

void Projectile::TakeRow() {
    rowPending = false;
    const af::AmmoTable* table = GetEngine().Service<af::AmmoTable>();
    const af::AmmoRow* row = table ? table->FindByShellName(GetObject().Name()) : nullptr;
    if (!row) return;  // a shell of no known row keeps its own blast values
    explosionPrefab = row->explosionPrefab;
    explosionForce = row->explosionForce;
    explosionRadius = row->explosionRadius;
    lifeTimeOfTheBullet = row->lifeTimeOfTheProjectile;
}

void Projectile::OnFirstFrame() { SetUp(); }

void Projectile::OnPhysicsStep() {
    SetUp();
    MeetPropsOnTheWay();
}

void Projectile::MeetPropsOnTheWay() {
    // Detection zones and the like are triggers too; a ray inside one does not see it.
    constexpr int MaxTriggersPerStep = 8;
    constexpr float PastATrigger = 0.01f;  // metres the search moves on past a trigger it met
    if (exploded || !rigid || !GetObject().IsActive()) return;
    af::PhysicsWorld* world = GetEngine().Service<af::PhysicsWorld>();
    if (!world) return;
    const af::Vec3 velocity = rigid->Velocity();
    const float speed = velocity.Length();
    float left = speed * GetEngine().time.fixedDeltaTime;
    if (!(left > 0)) return;
    const af::Vec3 direction = velocity / speed;
    af::Vec3 from = GetObject().Position();
    af::QueryFilter filter;
    filter.hitTriggers = true;
    for (int i = 0; i < MaxTriggersPerStep && left > 0; ++i) {
        const auto hit = world->Raycast(from, direction, left, filter);
        // Nothing, or something solid first: the step's own contact deals with that.
        if (!hit || !hit->collider->isTrigger) return;
        af::Object& touched = hit->collider->GetObject();
        if (auto* prop = touched.GetComponentInParent<DestroyableObject>())
            if (MeetProp(*prop, touched, hit->point)) return;
        const float past = hit->distance + PastATrigger;
        from = from + direction * past;
        left -= past;
    }
}

void Projectile::OnTriggerEntered(af::Collider& other) {
    // A slow shell, or one that ends a step inside a prop the path search did not see.
    if (exploded) return;
    af::Object& touched = other.GetObject();
    if (auto* prop = touched.GetComponentInParent<DestroyableObject>()) MeetProp(*prop, touched, GetObject().Position());
}

bool Projectile::MeetProp(DestroyableObject& prop, af::Object& touched, const af::Vec3& at) {
    if (!prop.Break(touched) || !DestroyableObject::StopsShells(prop.objectType)) return false;
    GetObject().SetPosition(at);
    Explosion();
    return true;
}

void Projectile::OnFrame() {
    SetUp();
    lifeTime += GetEngine().time.deltaTime;
    if (GetObject().IsActive() && lifeTime > static_cast<float>(lifeTimeOfTheBullet)) Explosion();
}

void Projectile::OnCollisionEntered(const af::Collision& collision) {
    // A shell meeting several colliders in one step gets one entry per collider; only the
    // first counts, or one shot would explode and deal its damage several times.
    if (exploded) return;
    Explosion();
    CheckOnEnemy(collision);
}

void Projectile::Explosion() {
    if (exploded) return;
    exploded = true;
    SetUp();
    af::Engine& engine = GetEngine();
    af::Object& self = GetObject();
    const af::Vec3 centre = self.Position();
    if (ShellBursts* watched = engine.Service<ShellBursts>()) watched->bursts.push_back({_owner, centre});
    if (!explosionPrefab.empty()) engine.Instantiate(explosionPrefab, centre, self.Rotation());
    if (af::PhysicsWorld* world = engine.Service<af::PhysicsWorld>()) {
        for (af::Collider* collider : world->OverlapSphere(centre, BlastReach)) {
            af::Body* body = collider->AttachedBody();
            if (!body || collider->IsDestroyed() || collider->GetObject().IsDestroyed()) continue;
            body->SetKinematic(false);
            body->AddExplosionForce(explosionForce, centre, explosionRadius, UpwardsModifier);
        }
    }
    // Deferred to the end of the frame, so the contact being handled still sees the shell.
    engine.Destroy(&self);
}

void Projectile::CheckOnEnemy(const af::Collision& col) {
    // A tank's parts report their body's object, which carries the TankController.
    af::Object* struck = col.body ? &col.body->GetObject() : col.object;
    if (!struck) return;
    TankController* tank = struck->GetComponent<TankController>();
    TankController* owner = _owner.Get();
    if (!tank || !owner || tank->team == owner->team || tank->IsDestroy()) return;
    DealDamage(*tank, owner->CurrentDamage(), owner);
}

void Projectile::DealDamage(TankController& tank, float dmg, TankController* owner) {
    NetworkView* view = tank.networkView;
    if (!InMultiplayerBattle(GetEngine()) || !view) {
        tank.TakeDamage(dmg);
        return;
    }
    // Every machine flies its own copy of a shell; only the copy on the machine that controls
    // the shooter reports the hit, so a hit counts once however many machines saw it.
    if (owner && owner->networkView && !owner->networkView->IsMine()) return;
    NetworkView::Arguments args{view->ViewId(), dmg};
    // A bot's armour lives on every machine; a player's only on its owner's.
    const bool aiDriven = tank.driveController && tank.driveController->isAi;
    if (aiDriven)
        view->Rpc("TakeDamage", NetworkView::RpcTarget::All, std::move(args));
    else
        view->RpcTo("TakeDamage", view->OwnerActor(), std::move(args));
}
