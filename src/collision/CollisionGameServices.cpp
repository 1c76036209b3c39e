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
    g_pServices = services;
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
    return false;
}
