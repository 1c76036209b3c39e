/*
 * Keeps triggers in a singly linked list threaded through m_pNext and tests movement steps against
 * it. Triggers come in one by one through AddTrigger, or in bulk from the track's logic data
 * through SetupLogicTriggers; both append at the tail, so the oldest is tested and found first.
 * CheckTriggers asks each active shape whether the step hit it and lets it fire through the
 * caller's callback. Both ways of making an event share one list of classes, whose order is
 * checked at compile time.
 */
#include "track/triggers/TriggerManager.h"

#include "resources/formats/LogicDataImage.h"
#include "track/triggers/TriggerAttributeKeys.h"
#include "track/triggers/TriggerBox.h"
#include "track/triggers/TriggerCylinder.h"
#include "track/triggers/TriggerPlane.h"
#include "track/triggers/TriggerSphere.h"

bool TriggerManager::s_bDebugRender = false;
bool TriggerManager::s_bEditorDebugRender = false;

namespace {

// The event classes in code order: code i + 1 makes Events[i].
template <typename... Events>
struct EventClasses {
    static constexpr bool InCodeOrder()
    {
        // The fold runs left to right and raises code before each comparison, so a gap, a repeat
        // or a swapped pair in the list makes the result false.
        uint16_t code = 0;
        return ((Events::kType == ++code) && ...);
    }

    static TriggerEvent* Create(uint32_t type)
    {
        // The fold stops at the first class whose kType equals type, so no more than one event is
        // made. Type 2 fails on the first class, makes the second and skips the rest; type 0
        // matches none and leaves null.
        TriggerEvent* event = nullptr;
        (void)((type == Events::kType && (event = new Events, true)) || ...);
        return event;
    }
};

using AllEventClasses =
    EventClasses<TriggerEventRespawn, TriggerEventTrackStart, TriggerEventTrackStop, TriggerEventCheckpoint,
                 TriggerEventAtmosphereEffect, TriggerEventAtmosphereEffectScale, TriggerEventMessage,
                 TriggerEventScoreZone, TriggerEventDoubleGravity, TriggerEventDisableAirSteering,
                 TriggerEventUpsidedownInsanity, TriggerEventSpaceWarp, TriggerEventStickyTrack,
                 TriggerEventTriggerItem, TriggerEventFogZoneName, TriggerEventBloomName, TriggerEventExposureName,
                 TriggerEventMissionEnd, TriggerEventMissionStart>;
static_assert(AllEventClasses::InCodeOrder(), "the event classes must run from code 1 to 19 without a gap");

// The event an attribute makes, or null for a name that makes none.
TriggerEvent* MakeAttributeEvent(const Viff::LogicData::TriggerAttribute& attribute)
{
    const TriggerAttributeKey* key = FindTriggerAttributeKey(attribute.m_nameHash);
    if (key == nullptr)
        return nullptr;
    // The key's type must be a code the class list knows: the event is used below without a null
    // test.
    TriggerEvent* event = AllEventClasses::Create(key->m_eventType);
    if (key->m_value != TriggerAttributeValue::kUnused)
        event->SetField(key->m_field, attribute.m_value);
    return event;
}

} // namespace

void TriggerManager::AddTrigger(TriggerBase* trigger)
{
    if (trigger == nullptr)
        return;
    trigger->m_Flags &= ~(TriggerBase::kActive | TriggerBase::kHit);
    trigger->m_pNext = nullptr;
    // tail points at the link to fill, not at a trigger, so an empty list, where that link is
    // m_pTriggers itself, needs no case of its own.
    TriggerBase** tail = &m_pTriggers;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    *tail = trigger;
}

void TriggerManager::RemoveAllTriggers()
{
    while (m_pTriggers != nullptr) {
        // Read before the delete, which takes the link with it.
        TriggerBase* next = m_pTriggers->m_pNext;
        delete m_pTriggers;
        m_pTriggers = next;
    }
    m_bLogicTriggersDone = false;
}

void TriggerManager::ActivateTrigger(TriggerBase* trigger, bool on)
{
    if (trigger != nullptr)
        trigger->m_Flags = on ? trigger->m_Flags | TriggerBase::kActive : trigger->m_Flags & ~TriggerBase::kActive;
}

TriggerBase* TriggerManager::FindTrigger(uint32_t nameHash) const
{
    for (TriggerBase* t = m_pTriggers; t != nullptr; t = t->m_pNext)
        if (t->m_NameHash == nameHash)
            return t;
    return nullptr;
}

void TriggerManager::CheckTriggers(const KoVector3& from, const KoVector3& to, TriggerCallback callback, void* context)
{
    // Hit takes the new position first, the reverse of the order here; swapped, a plane would
    // report the opposite direction. The next link is read after Fire returns, so the callback
    // must not delete the trigger that fired.
    for (TriggerBase* t = m_pTriggers; t != nullptr; t = t->m_pNext)
        if ((t->m_Flags & TriggerBase::kActive) != 0 && t->Hit(to, from))
            t->Fire(callback, context);
}

TriggerBase* TriggerManager::CreateTrigger(uint32_t kind)
{
    switch (kind) {
    case TriggerBase::kKindPlane:
        return new TriggerPlane;
    case TriggerBase::kKindBox:
        return new TriggerBox;
    case TriggerBase::kKindCylinder:
        return new TriggerCylinder;
    case TriggerBase::kKindSphere:
        return new TriggerSphere;
    default:
        return nullptr;
    }
}

TriggerEvent* TriggerManager::CreateTriggerEvent(uint32_t type) { return AllEventClasses::Create(type); }

void TriggerManager::SetupLogicTriggers(const Viff::LogicData::LogicHeader* header)
{
    if (m_bLogicTriggersDone || header == nullptr || !header->m_pAttributes)
        return;
    // Found once and moved on with each plane, so the list is not walked again for each record.
    TriggerBase** tail = &m_pTriggers;
    while (*tail != nullptr)
        tail = &(*tail)->m_pNext;
    const Viff::LogicData::TriggerAttribute* attributes = header->m_pAttributes;
    for (uint32_t i = 0; i < header->m_numTriggers; ++i) {
        const Viff::LogicData::Trigger& record = header->m_pTriggers.get()[i];
        auto* plane = new TriggerPlane;
        plane->m_Flags |= TriggerBase::kLogicData;
        plane->m_NameHash = record.m_nameHash;
        plane->m_Position = record.m_position.Get();
        for (int v = 0; v < 4; ++v)
            plane->m_Vertices[v] = record.m_vertices[v].Get();
        plane->m_Normal = record.m_normal.Get();
        // The link step checked each run against the attribute table. The
        // events are appended from the list's tail: a run may be long.
        TriggerEvent** events = &plane->m_pEvents;
        // A start index of 10 with 3 attributes reads entries 10, 11 and 12. An attribute that
        // makes no event leaves the link where it is, so the chain has no gap.
        for (int32_t a = 0; a < record.m_numAttributes; ++a) {
            if (TriggerEvent* event = MakeAttributeEvent(attributes[record.m_attributeStartIndex + a])) {
                *events = event;
                events = &event->m_pNext;
            }
        }
        // Appended as AddTrigger does, then switched on at once.
        plane->m_Flags |= TriggerBase::kActive;
        *tail = plane;
        tail = &plane->m_pNext;
    }
    m_bLogicTriggersDone = true;
}

void TriggerManager::DebugRender()
{
    if (!s_bDebugRender && !s_bEditorDebugRender)
        return;
    for (TriggerBase* t = m_pTriggers; t != nullptr; t = t->m_pNext)
        if (s_bDebugRender || (t->m_Flags & TriggerBase::kLogicData) == 0)
            t->Draw();
}
