/*
 * Puts the item code behind the interface that the circuit calls. Most methods forward to a static
 * function of the item manager or the gadget weighting, adapting argument types, senses and fixed
 * options on the way; the rest read or write fields of a single item. The object has no data of
 * its own, so the one instance handed out at the end serves each caller alike. Methods that take
 * an item accept null and then do nothing or report failure.
 */
#include <algorithm>
#include <cstdint>

#include "foundation/VornHash.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "resources/setup/ItemSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/circuit/TrackItemServices.h"

namespace {

// The item manager's answers to the circuit: its logic data, item lists,
// track events and flag wavers.
class ItemTrackServices final : public TrackItemServices {
public:
    void SetLogicDataPtr(const Viff::LogicData::LogicHeader* logicData) override
    {
        ItemManager::SetLogicDataPtr(logicData);
    }
    void SetDataFromEditFile(bool use, const Viff::LogicData::Locator* locators, uint32_t count) override
    {
        ItemManager::SetDataFromEditFile(use, locators, count);
    }
    void CreateItemLists(uint32_t itemVolumes) override
    {
        // The manager counts in signed numbers, so the count is capped before the cast.
        // 3,000,000,000 becomes 2,147,483,647 instead of turning negative.
        ItemManager::CreateItemLists(static_cast<int32_t>(std::min<uint32_t>(itemVolumes, INT32_MAX)));
    }
    void DestroyItemLists() override { ItemManager::DestroyItemLists(); }
    void ActivateItemByHash(uint32_t nameHash, bool on) override { ItemManager::ActivateItemByHash(nameHash, on); }
    void ActivateAllItemsInLocatorGroup(uint32_t groupHash, bool on) override
    {
        ItemManager::ActivateAllItemsInLocatorGroup(groupHash, on, true, true, true);
    }
    void TriggerItemByHash(uint32_t nameHash, uint32_t racerId) override
    {
        ItemManager::TriggerItemByHash(nameHash, racerId);
    }
    // The unnamed second argument is dropped, because the manager's group call takes just the
    // hash. TriggerItemByHash does pass its racer on.
    void TriggerAllItemsInLocatorGroup(uint32_t groupHash, uint32_t) override
    {
        ItemManager::TriggerAllItemsInLocatorGroup(groupHash);
    }
    void SetStaticItemsOfSetupToState(uint32_t setupHash, uint32_t stateHash, bool respawn, bool fade) override
    {
        // The manager's third argument has the opposite sense, so `respawn` is inverted: asking
        // for a respawn passes false.
        ItemManager::ChangeStateOfAllItemsOfSetupType(setupHash, stateHash, !respawn, fade, true, false);
    }
    Item* PickRandomStaticItemOfSetup(uint32_t setupHash) override
    {
        return ItemManager::PickRandomStaticItemOfSetupType(setupHash, false);
    }
    uint32_t PickRandomGadgetGroup() override { return GadgetWeighting::PickRandomGadgetGroup(); }
    uint32_t PickRandomGadgetFromGroup(uint32_t group) override
    {
        return GadgetWeighting::PickRandomGadgetFromGroup(group, false);
    }
    void CallScriptFunctionOnAllItemsOfSetupType(uint32_t setupHash, const char* function,
                                                 const VrnScriptVM::VMValue& args) override
    {
        // The arguments go on as they came, without an item put in front as CallItemScriptFunction
        // does.
        ItemManager::CallScriptFunctionOnAllItemsOfSetupType(setupHash, Hash(function), args);
    }
    // The item first, then the caller's arguments.
    void CallItemScriptFunction(Item* item, const char* function, const VrnScriptVM::VMValue& args) override
    {
        // A negative size counts as 0, so the function is then called with an array that holds the
        // item alone.
        const int32_t size = std::max(VrnScriptVMArrayTypeHandler::GetSize(args), 0);
        VrnScriptVM::VMValue call;
        // The null test comes first, so no array is made for a missing item. If the array can't be
        // made, the function isn't called.
        if (item == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&call, size + 1))
            return;
        VrnScriptVMArrayTypeHandler::Set(call, 0, ScriptObject::PointerValue(item, VM::gCollidableBodyPointerType.type));
        // Arguments move up one place: [a, b] becomes [item, a, b]. One that can't be fetched is
        // skipped without closing the gap, so those after it keep their positions.
        for (int32_t i = 0; i < size; ++i)
            if (const VrnScriptVM::VMValue* value = VrnScriptVMArrayTypeHandler::Get(args, i))
                VrnScriptVMArrayTypeHandler::Set(call, i + 1, *value);
        item->CallScriptFunction(Hash(function), call);
    }
    Item* InstanceLocatorAsItem(const Viff::LogicData::Locator& locator) override
    {
        return ItemManager::InstanceLocatorAsItem(&locator);
    }
    void RemoveItem(Item* item) override
    {
        // The null test is made here, so the manager is never handed a null item by this route.
        if (item != nullptr)
            ItemManager::RemoveItem(item);
    }
    void ChangeItemState(Item* item, uint32_t stateHash) override
    {
        if (item != nullptr)
            item->ChangeUpdateState(stateHash, false, false, true);
    }
    void SetItemScale(Item* item, const KoVector3& scale) override
    {
        if (item != nullptr)
            item->m_vScale = scale;
    }
    void SetItemGroundContactNormal(Item* item, const KoVector3& normal) override
    {
        if (item != nullptr)
            item->m_vGroundContactNormal = normal;
    }
    void SetItemFiredBackDownTrack(Item* item, bool fired) override
    {
        if (item != nullptr)
            item->Set(Item::kFiredBackDownTrack, fired);
    }
    float GetItemFollowGroundOffset(const Item* item) const override
    {
        // A missing item reads as 0, which the caller can't tell from an item whose offset is 0.
        return item != nullptr ? item->m_fFollowGroundOffset.v : 0.0f;
    }
    void SetItemFollowGroundOffset(Item* item, float offset) override
    {
        if (item != nullptr)
            item->m_fFollowGroundOffset = KoFloatInVec(offset);
    }
    bool GetItemWorldTransform(Item* item, KoMatrix44& transform) const override
    {
        // On false the caller's matrix is left as it was.
        if (item == nullptr)
            return false;
        transform = item->GetWorldTransform(); // rebuilt first when it moved
        return true;
    }
    void SetItemMotion(Item* item, const KoVector3& velocity, float speed, float maxSpeed) override
    {
        if (item == nullptr)
            return;
        // The three values are stored as given. Speed is neither derived from the velocity nor
        // held to the maximum, so the caller has to keep them consistent.
        item->m_vLinearVelocity = velocity;
        item->m_fSpeed = KoFloatInVec(speed);
        item->m_fMaxSpeed = KoFloatInVec(maxSpeed);
    }
    bool GetItemSetupMaxSpeedKPH(const Item* item, float& kph) const override
    {
        // No item and an item without a setup give the same answer: false, with `kph` untouched.
        const ItemSetup* setup = item != nullptr ? item->GetItemSetup() : nullptr;
        if (setup == nullptr)
            return false;
        kph = setup->m_fMaxSpeedKPH;
        return true;
    }
    KoMatrix44* GetItemBranchMatrix(Item* item, uint32_t branchHash) override
    {
        // Branches belong to the item's model, so an item without one gives null. The result is a
        // pointer, not a copy, so the caller has to check it before use.
        return item != nullptr && item->m_pDynObjectModel != nullptr
                   ? CollidableBody::GetBranchTransformMatrix(item->m_pDynObjectModel, branchHash)
                   : nullptr;
    }
};

ItemTrackServices g_trackServices;

} // namespace

TrackItemServices& ItemTrackServicesInstance() { return g_trackServices; }
