/*
 * Creates, drives and destroys the racers' effect objects on their behalf, and passes their
 * collisions on to the collision effects manager. Creation has two stages, construction and then
 * Init with the racer, and an object that fails the second is deleted at once, so callers receive
 * either a usable object or null.
 */
#include "camera/effects/CollisionEffectsManager.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/RacerEffectEvent_SpeedBoost.h"
#include "camera/effects/SurfaceFX.h"
#include "race/manager/RaceManagerServices.h"

namespace {

// The event slot whose event also drives the boost exhausts.
constexpr uint32_t kSpeedBoostEventSlot = 1;

} // namespace

void RaceManagerServices::RegisterRacerCollision(Racer& racer, SurfaceType& surface, EmCollisionResult& result,
                                                 EmCollisionPoint& point)
{
    CollisionEffectsManager::Instance().RegisterRacerCollision(&racer, &surface, &result, &point);
}

RacerEffectEvent* RaceManagerServices::CreateEffectEvent(Racer& racer, uint32_t slot, uint32_t nameHash)
{
    // The slot picks the class: slot 1 gives the speed boost event, while 0 or 2 gives the plain
    // one. Both are handled through the base pointer afterwards.
    RacerEffectEvent* event = slot == kSpeedBoostEventSlot ? new RacerEffectEvent_SpeedBoost(nameHash)
                                                           : new RacerEffectEvent(nameHash);
    if (!event->Init(&racer)) {
        delete event;
        return nullptr;
    }
    return event;
}

void RaceManagerServices::DeleteEffectEvent(RacerEffectEvent* event) { delete event; }

void RaceManagerServices::BeginEffectEvent(RacerEffectEvent* event, bool loop)
{
    if (event != nullptr)
        event->Begin(loop);
}

void RaceManagerServices::EndEffectEvent(RacerEffectEvent* event)
{
    if (event != nullptr)
        event->End();
}

void RaceManagerServices::UpdateEffectEvent(RacerEffectEvent* event)
{
    if (event != nullptr)
        event->Update();
}

SurfaceFX* RaceManagerServices::CreateSurfaceFX(Racer& racer)
{
    auto* surfaceFX = new SurfaceFX;
    if (!surfaceFX->Init(&racer)) {
        delete surfaceFX;
        return nullptr;
    }
    // Enabled only after Init has succeeded.
    surfaceFX->SetEnabled(true);
    return surfaceFX;
}

void RaceManagerServices::DeleteSurfaceFX(SurfaceFX* surfaceFX) { delete surfaceFX; }
