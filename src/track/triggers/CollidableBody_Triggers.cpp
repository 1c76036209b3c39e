// The bodies' reaction to the trigger events they pass.
#include "collision/body/CollidableBody.h"
#include "track/triggers/TriggerBase.h"
#include "track/triggers/TriggerEvent.h"

// The body class has its own copy of this code; the build stops if the two ever differ.
static_assert(CollidableBody::kTriggerEventDisableAirSteering == TriggerEventDisableAirSteering::kType);

void CollidableBody::TriggerCallBack(TriggerEvent* event, void* body, TriggerBase* trigger)
{
    // This test must come first: the cast below is valid only for this type.
    if (event->m_Type != TriggerEventDisableAirSteering::kType)
        return;
    static_cast<CollidableBody*>(body)->OnTriggerEvent(
        event->m_Type, static_cast<TriggerEventDisableAirSteering*>(event)->m_bDisable, trigger->m_bForwards);
}
