/*
 * Keeps the list of items attached to the racer, answers look-ups on it, and hands out world
 * matrices of bones on the racer's models. Adding and removing both finish by rebuilding the
 * type-flag word from the whole list, so list and flags stay in step on those two paths. The list
 * holds plain pointers and nothing here deletes an item.
 */
#include <algorithm>

#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerItemServices.h"
#include "racer/presentation/RacerRenderComponent.h"

namespace {

constexpr uint32_t kVehicleModelName = Hash("Vehicle");
constexpr uint32_t kDriverModelName = Hash("Driver");
constexpr uint32_t kPassengerModelName = Hash("Passenger");
constexpr uint32_t kNumAttachablePassengers = 3;

} // namespace

// Rebuilt from zero because several items may share a flag: clearing one item's bits on removal
// could drop a flag that another still needs.
void Racer::RecalcAttachedItemTypeFlags()
{
    const RacerItemServices& items = RacerItemServices::Get();
    m_uAttachedItemTypeFlags = 0;
    for (const Item* item : m_AttachedItemList)
        m_uAttachedItemTypeFlags |= items.GetAttachedToRacerTypeFlag(*item);
}

void Racer::AddAttachedItem(Item* item)
{
    m_AttachedItemList.push_back(item);
    RecalcAttachedItemTypeFlags();
}

void Racer::RemoveAttachedItem(Item* item)
{
    // Erases each entry equal to the pointer, so an item added twice goes in one call; an item not
    // listed changes nothing.
    std::erase(m_AttachedItemList, item);
    RecalcAttachedItemTypeFlags();
}

Item* Racer::FindItemFromCollidableUniqueID(const CollidableUniqueID& id) const
{
    const RacerItemServices& items = RacerItemServices::Get();
    for (Item* item : m_AttachedItemList)
        if (items.GetCollidableUniqueID(*item) == id.collidableUID)
            return item;
    return nullptr;
}

void Racer::ExpireAttachedShields()
{
    if (!m_AttachedItemList.empty())
        RacerItemServices::Get().ExpireAttachedShields(*this);
}

// Returns 0 if there is no render component, no such model or an unknown model name, and then
// leaves *out alone.
uint32_t Racer::GetAttachmentMatrix(uint32_t bone, uint32_t model, uint32_t passenger, const KoMatrix44** out)
{
    if (m_pRenderComponent == nullptr)
        return 0;
    BKTDynamicObject* object = nullptr;
    uint32_t flag = 0;
    if (model == kVehicleModelName) {
        object = m_pRenderComponent->GetVehicleModel();
        flag = 1;
    } else if (model == kDriverModelName) {
        object = m_pRenderComponent->GetDriverModel();
        flag = 2;
    } else if (model == kPassengerModelName) {
        object = m_pRenderComponent->FindObject(RacerRenderComponent::kPassengerModel, passenger);
        // Passengers 0, 1 and 2 give 4, 8 and 16; the range test also keeps a large index out of
        // the shift.
        flag = passenger < kNumAttachablePassengers ? 4u << passenger : 0;
    }
    if (object == nullptr)
        return 0;
    // The logic keeps only the attachment branch's matrix up to date.
    object->ClearLogicBones();
    object->AddLogicBone(bone);
    // An unknown bone leaves *out as the caller set it while the flag is still returned, so
    // initialise the pointer before calling.
    if (KoMatrix44* matrix = object->GetWorldMatrixPtrByName(bone); matrix != nullptr)
        *out = matrix;
    return flag;
}
