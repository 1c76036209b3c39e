#pragma once

#include <cstdint>

struct AIProfile_Aggression;

// A gadget the AI knows how to use: the name hash of the item set-up the
// racer holds and the part it plays for the AI. Gadgets the AI does not know
// it neither fires nor dumps.
struct AIGadgetType {
    enum Role : uint8_t {
        BULLET,
        ROCKET,
        MORTAR,
        MINE, // rainbows too: dropped ahead or behind
        HORN,
        DASH,
        SHIELD,
        ITEM_SEAL,
        SPECIAL_MOVE,
        MANUAL_ROCKET, // launched, then steered by the detonator
        DETONATOR,     // the manual rocket in flight
        UNAIMED,       // held and decided on, but no button fires it
    };

    // Where a gadget finds its target: within the sine of its half-angle
    // off the racer's heading, a track distance ahead in [min, max) and,
    // when it looks behind, one in (max, min] (negative distances).
    struct AimSet {
        float sine;
        float aheadMin, aheadMax;
        bool looksBehind;
        float behindMax, behindMin;
    };

    uint32_t m_uHash;
    Role m_eRole;
    bool m_bThreeShot;

    // The type of `hash`; null for a gadget the AI does not know (and for 0,
    // nothing held).
    static const AIGadgetType* Find(uint32_t hash);

    // The aim set from `profile` this gadget needs a target in; false for a
    // gadget used without one.
    bool GetAimSet(const AIProfile_Aggression& profile, AimSet* set) const;

    // Never starts the shared cease-fire (and fires through it).
    bool IsExempt() const { return m_eRole == DETONATOR || m_eRole == SHIELD || m_eRole == DASH; }
    // Fired along the track: dumped backwards by the leader, and what a
    // weapon junction asks for.
    bool IsMissile() const
    {
        return m_eRole == BULLET || m_eRole == ROCKET || m_eRole == MORTAR || m_eRole == MANUAL_ROCKET ||
               m_eRole == DETONATOR;
    }
    // Left on the track: dumped by the last racer.
    bool IsDropped() const { return m_eRole == MINE || m_eRole == HORN; }
};
