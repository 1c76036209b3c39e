#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class CollidableBody;
class ExcelData;
class Racer;

// A driver's reactions: short additive animations played when something
// happens in the race, and the characters' heads turning to nearby racers.
// Game code asks by reason (a name hash); the shared dictionary, read once
// from the racer table's "Reactions" worksheet, turns the reason into a
// kind, priority and life time; requests wait in a small stack, highest
// priority first, until the driver is free to react.
//
// Every draw here is a presentation draw (RandDraw).
class RacerReactionsComponent {
public:
    enum Reaction_t : uint32_t {
        kWinReaction = 0,
        kLoseReaction = 1,
        kPositiveReaction = 2,
        kNegativeReaction = 3,
        kTauntReaction = 4,
        kShowboatReaction = 5,
        kFiredForwardsReaction = 6,
        kFiredBackwardsReaction = 7,
        kNoReaction = 8,
    };

    // One dictionary row; the reason is the row's name.
    struct RacerReaction {
        static constexpr uint32_t kTextLength = 32;
        Reaction_t m_eType = kNoReaction;
        Reaction_t m_eBackupType = kNoReaction; // played when the other racer is too far
        uint32_t m_uPriority = 0;                // "Low" 0 to "MegaHigh" 4
        uint32_t m_uReasonHash = 0;
        uint32_t m_uLinkedToHash = 0; // an animation node to wait for; "none" for none
        float m_fTimeLeft = 0.0f;     // life time, seconds
        float m_fBackupRadius = 0.0f;
        float m_fBackupRadiusSquared = 0.0f;
        float m_fProbability = 0.5f;
        char m_sReason[kTextLength] = {};
        char m_sLinkedTo[kTextLength] = {};
    };

    // One request waiting in the stack.
    struct ReactionAnim {
        const RacerReaction* m_pReaction = nullptr; // the dictionary's
        Racer* m_pRacer = nullptr;                  // the racer it is about, or null
        uint32_t m_uFlags = 0;
        float m_fTimeLeft = 0.0f;
    };
    // Bits of ReactionAnim::m_uFlags.
    static constexpr uint32_t kEntryReady = 0x1;
    static constexpr uint32_t kEntryNodeSeen = 0x2;
    static constexpr uint32_t kEntryDelayed = 0x4;

    // Bits of m_uFlags.
    static constexpr uint32_t kCanReact = 0x1;
    static constexpr uint32_t kHasLookAt = 0x2;
    static constexpr uint32_t kTimerRuns = 0x4;
    static constexpr uint32_t kReactionsAllowed = 0x8;
    static constexpr uint32_t kEndOfRace = 0x10;
    static constexpr uint32_t kLookAtActive = 0x20; // << slot
    static constexpr uint32_t kResetMask = 0x1F9;   // cleared by a reset: all but 0x2 and 0x4

    static constexpr uint32_t kMaxStackEntries = 8;
    static constexpr uint32_t kMaxLookAtSlots = 4;
    static constexpr uint32_t kNoFinishPosition = 64;
    // SetEndOfRaceReactions' position that asks for the result to be worked out.
    static constexpr uint32_t kWorkOutPosition = 0xFFFFFFFFu;

    // `timerRuns`: reactions are played by the component's own timer. The
    // second argument is not used.
    RacerReactionsComponent(Racer* racer, bool unused, bool timerRuns);
    ~RacerReactionsComponent() = default;
    RacerReactionsComponent(const RacerReactionsComponent&) = delete;
    RacerReactionsComponent& operator=(const RacerReactionsComponent&) = delete;

    // The shared dictionary from the racer table's "Reactions" worksheet;
    // without the worksheet there is none and requests are ignored.
    static void SetupReactionsDictionary(const ExcelData& racerParams);
    static void ReleaseReactionsDictionary();
    static const RacerReaction* FindReaction(uint32_t reasonHash);
    static uint32_t GetDictionarySize() { return s_uReactionDictionarySize; }

    // A race's fresh state, at every racer set-up.
    void Reset();
    void SetReactionsAllowed() { m_uFlags |= kReactionsAllowed; }
    // The finishing result (0 first; kWorkOutPosition: from the race) and
    // its reaction.
    void SetEndOfRaceReactions(uint32_t position);
    // Once per logic step.
    void Update();
    // A request by reason, about `other` (may be null), after `delay`
    // seconds (0 for none).
    void RequestReaction(uint32_t reasonHash, Racer* other, float delay);
    // The driver fired weapon `weaponHash`.
    void FiredWeapon(uint32_t weaponHash, bool backwards);
    // The top ready entry played; false when nothing started.
    bool PlayNextReaction();
    void UpdateLookAt();

    int32_t m_iReactionLastPos = -1;
    uint32_t m_uNumStackEntries = 0;
    uint32_t m_uFlags = 0;
    uint32_t m_uLookAtCount = 0;
    uint32_t m_uScore = 0; // positive reactions since the last negative one
    uint32_t m_uFinishPosition = kNoFinishPosition;
    ReactionAnim m_aReactionStack[kMaxStackEntries] = {};
    Racer* m_pRacer;
    CollidableBody* m_apBodyToLookAt[kMaxLookAtSlots] = {};
    CollidableBody* m_apLastBodyLookedAt[kMaxLookAtSlots] = {};
    KoFloatInVec m_afLookAtTimer[kMaxLookAtSlots] = {};
    KoFloatInVec m_fReactionTimer{0.0f};

private:
    void UpdateOvertakes();
    void UpdateStack();
    bool CalcCanReact() const;
    void UpdateReactionTimer();
    void RemoveEntry(uint32_t index);
    // The kind an entry plays, its other racer settled by distance.
    Reaction_t ChooseKind(ReactionAnim& entry);
    bool StartKind(Reaction_t kind, const ReactionAnim& entry, uint32_t& tauntNode);
    Racer* PickLookAtTarget(uint32_t slot) const;
    void DriveLookAt(uint32_t slot) const;
    // The car viewer runs its look-at test.
    static bool IsTestingLookAt();

    static RacerReaction* s_aReactionDictionary;
    static uint32_t s_uReactionDictionarySize;
};
