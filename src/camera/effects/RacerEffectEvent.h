#pragma once

#include <cstdint>

#include "camera/effects/BKTEffectSetup.h"
#include "foundation/maths/KoFloatInVec.h"

class BKTEffect;
class Racer;

// The effects of one racer event, as the "RacerEffects" sheet lists them
// for the racer's character, for every character, and for the characters
// in the race ("From" + name: what a racer shows because of them).
class RacerEffectEventSetup {
public:
    static constexpr uint32_t kMaxColumns = 31;
    static constexpr uint32_t kColumnNameSize = 32;
    static constexpr uint32_t kParamNameSize = 128;
    static constexpr uint32_t kCellSize = 256;

    // Null without the sheet or without an effect of event `eventHash`.
    static RacerEffectEventSetup* Create(uint32_t eventHash, Racer* racer);
    ~RacerEffectEventSetup() { delete[] m_aEffectSetups; }
    RacerEffectEventSetup(const RacerEffectEventSetup&) = delete;
    RacerEffectEventSetup& operator=(const RacerEffectEventSetup&) = delete;

    uint32_t m_uMaxNumEffects = 0;
    uint32_t m_uNumEffects = 0;
    BKTEffectSetup* m_aEffectSetups = nullptr; // owned

private:
    explicit RacerEffectEventSetup(uint32_t count)
        : m_uMaxNumEffects(count), m_aEffectSetups(new BKTEffectSetup[count])
    {
    }
};

// A named set of effects on a racer's vehicle or driver that the racer and
// the special moves start and stop as one: boost exhausts, the marks of
// being hit by a special move, the move itself, the mission marker.
class RacerEffectEvent {
public:
    explicit RacerEffectEvent(uint32_t eventHash) : m_uEffectEventHash(eventHash) {}
    virtual ~RacerEffectEvent();
    RacerEffectEvent(const RacerEffectEvent&) = delete;
    RacerEffectEvent& operator=(const RacerEffectEvent&) = delete;

    // Builds the event's effects, hidden; true when at least one exists.
    virtual bool Init(Racer* racer);
    virtual void InitArtistData() {}
    // Shows every effect from "Begin"; nothing while not enabled.
    virtual void Begin(bool loop);
    // Lets every effect end, enabled or not.
    virtual void End();
    virtual void Update();
    virtual void PrepareForRendering(const KoFloatInVec& t);
    virtual void Render();
    virtual bool HasActiveEffects() const;

    Racer* m_pRacer = nullptr;
    RacerEffectEventSetup* m_pSetup = nullptr; // owned
    BKTEffect** m_apEffects = nullptr;         // owned, m_uNumEffects entries; null where creation failed
    float m_fFlashTimeOut = 0.0f;
    bool m_bEnabled = false;
    uint32_t m_uEffectEventHash = 0xFFFFFFFF;

protected:
    uint32_t NumEffects() const { return m_pSetup != nullptr ? m_pSetup->m_uNumEffects : 0; }
    BKTEffect* EffectAt(uint32_t i) const { return i < NumEffects() ? m_apEffects[i] : nullptr; }
};
