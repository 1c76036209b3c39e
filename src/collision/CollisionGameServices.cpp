/*
 * Keeps the one pointer to the installed services and the answers given when nothing better is
 * known. Get falls back to a static default object, so callers can use its reference without a
 * null test.
 */
#include "collision/CollisionGameServices.h"

namespace {

CollisionGameServices g_defaults;
CollisionGameServices* g_pServices = nullptr;

} // namespace

CollisionGameServices& CollisionGameServices::Get()
{
    return g_pServices != nullptr ? *g_pServices : g_defaults;
}

void CollisionGameServices::Set(CollisionGameServices* services)
{
    // Only the pointer is kept: the object must stay alive until null or another one is set.
    g_pServices = services;
}

bool CollisionGameServices::IsInstalled()
{
    return g_pServices != nullptr;
}

int32_t CollisionGameServices::FindItemVolume(const KoVector3&, int32_t) const
{
    return -1;
}

int32_t CollisionGameServices::FindNearestItemVolume(const KoVector3&) const
{
    return -1;
}

bool CollisionGameServices::SendDoorEvent(bool, uint16_t)
{
    return false;
}

bool CollisionGameServices::GetVehicleGround(const CollidableBody*, bool&, KoVector3&) const
{
    // The outputs stay unwritten, so a caller must test the return value before reading onGround
    // or groundNormal.
    return false;
}

uint32_t CollisionGameServices::GetItemSetupNameHash(const CollidableBody*) const
{
    return 0;
}

const CollidableBody* CollisionGameServices::GetLaunchRacer(const CollidableBody*) const
{
    return nullptr;
}

uint32_t CollisionGameServices::GetRacerId(const CollidableBody*) const
{
    return 0;
}

bool CollisionGameServices::IsLocalControl(const CollidableBody*) const
{
    return false;
}

bool CollisionGameServices::IsInvulnerableFromRespot(const CollidableBody*) const
{
    return false;
}

uint32_t CollisionGameServices::GetInvulnerabilityFlags(const CollidableBody*) const
{
    return 0;
}

void CollisionGameServices::SendCollisionEvent(CollidableBody*, uint8_t, CollidableBody*, uint8_t) {}

bool CollisionGameServices::GetRacerFrame(const CollidableBody*, KoVector3&, bool&) const
{
    // As in GetVehicleGround, up and onGround keep whatever the caller put in them.
    return false;
}

int32_t CollisionGameServices::GetGameType() const { return -1; }
