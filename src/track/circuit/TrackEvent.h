#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VornHash.h"
#include "foundation/maths/KoVector3.h"

class Circuit;
struct VrnScriptVM_IndexFunctionArgs;

// One track event (a showtime): a timed, track-wide happening a racer sets
// off during a race, announced on the HUD. It holds its definition (from
// the "TrackEvents" table, through SetAttribute), which racers have started
// and ended it, its timer and its effects. The circuit owns the events and
// schedules them (Circuit_TrackEvents.cpp). Racers are named by their id.
class TrackEvent {
public:
    // The definition's keys: name hashes of the table's row names.
    static constexpr uint32_t kKeyEventType = 0x74099c5f;
    static constexpr uint32_t kKeyEventSubType = 0x00f47d71;
    static constexpr uint32_t kKeyDataName = 0x508253bf;
    static constexpr uint32_t kKeyDataNumber = 0x568dfafb;
    static constexpr uint32_t kKeyDuration = 0xd3f97ba4;
    static constexpr uint32_t kKeyHUDTriggerName = 0x3a3f7c8f;
    static_assert(kKeyEventType == Hash("Event_Type") && kKeyEventSubType == Hash("Event_SubType") &&
                  kKeyDataName == Hash("Event_Data_Name") && kKeyDataNumber == Hash("Event_Data_Number") &&
                  kKeyDuration == Hash("Event_Duration") && kKeyHUDTriggerName == Hash("Event_HUD_TriggerName"));

    // Sub-kinds: the racer that set the event off, or every racer.
    static constexpr uint32_t kSubTypeOne = 0x696feb85;
    static constexpr uint32_t kSubTypeAll = 0x972c6c11;

    // Kinds. The five status kinds set a bit of the racers' track-event
    // flags (kStatusKinds gives which).
    static constexpr uint32_t kItemActivate = 0xc97079c8;
    static constexpr uint32_t kItemTrigger = 0x19c7549a;
    static constexpr uint32_t kItemPickup = 0x6fb0213d;
    static constexpr uint32_t kGadgetForcing = 0x74e821e7;
    static constexpr uint32_t kPickupRemoving = 0x8eca8d32;
    static constexpr uint32_t kCameraRoll = 0xa60154a5;
    static constexpr uint32_t kCommercialBreak = 0xaf657e66;
    static constexpr uint32_t kMessageOnly = 0x23516852;
    struct StatusKind {
        uint32_t m_kind;
        uint32_t m_racerBit;
    };
    static constexpr StatusKind kStatusKinds[] = {
        {0x074dd9cd, 0x1}, {0xd2200447, 0x2}, {0x5e2ce369, 0x4}, {0xfa20e988, 0x8}, {0xe8dde505, 0x10},
    };

    // The gadget-forcing kind's "any group", and the showtime gadget kind a
    // pickup turns into in gadget mode.
    static constexpr uint32_t kRandomGadgetGroup = 0x831b7e2d;
    static constexpr uint32_t kShowtimeGadget = 0xf005c29d;
    // The racer id the HUD shows for every racer.
    static constexpr uint32_t kHUDAllRacers = 99;
    static constexpr uint32_t kNoRacer = 0xFFFFFFFFu;
    static constexpr float kDefaultDuration = 20.0f;
    static constexpr float kTimeUpWarning = 3.0f; // seconds left when the HUD says time is nearly up

    // One entry per active racer of the race (as the race counts them now)
    // for the per-racer bookkeeping; racer ids at or past it are never
    // marked.
    TrackEvent();
    ~TrackEvent();
    TrackEvent(const TrackEvent&) = delete;
    TrackEvent& operator=(const TrackEvent&) = delete;

    // Back to idle; the definition and the duration stay.
    void Refresh();
    // Reads the key from argument k and the value from argument k + 1; any
    // other key is ignored.
    void SetAttribute(uint32_t k, VrnScriptVM_IndexFunctionArgs* args);
    // The same for a key and its value's bits (a float's for the duration).
    void SetAttribute(uint32_t key, uint32_t value);
    // Whether the racer may start (or end) the event; never for an id past
    // the racers.
    bool IsEventAvailableToRacer(bool start, uint32_t racerId) const;
    // Starts or ends the event for the racer: HUD, bookkeeping, and the
    // pending trigger, applied at once or when the HUD's intro ends.
    void Trigger(bool start, uint32_t racerId);
    // Applies the pending trigger's effect.
    void PostTrigger();
    // One logic step while the event is the circuit's current, active one.
    void UpdateLogic();

    bool IsActive() const { return m_bEventActive; }
    bool IsTriggerPending() const { return m_uPostTriggerRacer != kNoRacer; }
    bool HasStarted(uint32_t racerId) const { return racerId < m_uNumRacers && m_pStartedByRacerArray[racerId]; }
    bool HasEnded(uint32_t racerId) const { return racerId < m_uNumRacers && m_pEndedByRacerArray[racerId]; }

    bool m_bPostTriggerStartFlag = true;
    uint32_t m_uPostTriggerRacer = kNoRacer;
    uint32_t m_uTriggeredOnLapNum = 0;
    uint32_t m_uGadgetDataMain = 0;
    float m_fEventTimer = 0.0f;
    float m_fEventDuration = kDefaultDuration;
    bool m_bEventActive = false;
    uint32_t m_uEventType = 0;
    uint32_t m_uEventSubType = 0;
    uint32_t m_uData_Name = 0;
    int32_t m_iData_Number = 0;
    uint32_t m_uHUD_TriggerName = 0;
    KoVector3 m_vAdAttackVelocity{0.0f, 0.0f, 0.0f};
    bool m_bInEventTimeout = false;
    Circuit* m_pCircuit = nullptr; // the owner, told of starts and ends; may be null

private:
    // The racer bit of a status kind; 0 for every other kind.
    static uint32_t StatusBit(uint32_t kind);
    // The kind's name for the log ("item-trigger", "status", ...).
    static const char* KindName(uint32_t kind);
    // Whether the kind is handled, and whether the HUD says every racer.
    bool IsHandled(bool& allRacers) const;
    // Marks the racer (kAllRacers: every racer) in one of the arrays.
    void Mark(bool* array, uint32_t racerId);
    void ApplyEffect(bool start, uint32_t racerId);
    void UpdateCommercialBreak();

    uint32_t m_uNumRacers;
    std::unique_ptr<bool[]> m_pStartedByRacerArray;
    std::unique_ptr<bool[]> m_pEndedByRacerArray;
};
