#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "track/triggers/TriggerBase.h"

namespace Viff::LogicData {
struct LogicHeader;
}

// All triggers of the running race in one list, which it owns: the track's
// fixed planes from its logic data, active from the start, and the editor
// file's triggers, inactive until their item switches them on. Movers test
// each step against every active trigger. The race owns the one instance.
class TriggerManager {
public:
    TriggerManager() = default;
    ~TriggerManager() { RemoveAllTriggers(); }
    TriggerManager(const TriggerManager&) = delete;
    TriggerManager& operator=(const TriggerManager&) = delete;

    // Appends `trigger` (owned) with its active and hit bits cleared: it
    // stays silent until ActivateTrigger. Null is ignored.
    void AddTrigger(TriggerBase* trigger);
    // Deletes every trigger; the logic data's planes may be built again.
    void RemoveAllTriggers();
    // Sets or clears the active bit; null is ignored.
    static void ActivateTrigger(TriggerBase* trigger, bool on);
    // The first trigger in list order with the name hash, or null.
    TriggerBase* FindTrigger(uint32_t nameHash) const;
    // Tests the step from `from` to `to` against every active trigger in
    // list order, firing each one hit through `callback` with `context`.
    void CheckTriggers(const KoVector3& from, const KoVector3& to, TriggerCallback callback, void* context);

    // A new shape of the kind (1 plane, 2 box, 3 cylinder, 4 sphere), not
    // in the list; null for any other kind.
    static TriggerBase* CreateTrigger(uint32_t kind);
    // A new event of the code's class (1 to 19) in its constructed state;
    // null for 0 and codes above 19.
    static TriggerEvent* CreateTriggerEvent(uint32_t type);

    // Builds the track's planes from its logic data, once until the list is
    // emptied: each record becomes an active plane marked as logic data,
    // with one event for each attribute whose name makes one. Nothing
    // happens for a null header or one without an attribute table.
    void SetupLogicTriggers(const Viff::LogicData::LogicHeader* header);

    // Draws every trigger while s_bDebugRender is set, else, while
    // s_bEditorDebugRender is, those not made from the logic data.
    void DebugRender();

    TriggerBase* GetFirstTrigger() const { return m_pTriggers; }
    bool AreLogicTriggersDone() const { return m_bLogicTriggersDone; }

    // Developer switches.
    static bool s_bDebugRender;
    static bool s_bEditorDebugRender;

private:
    TriggerBase* m_pTriggers = nullptr;
    bool m_bLogicTriggersDone = false;
};
