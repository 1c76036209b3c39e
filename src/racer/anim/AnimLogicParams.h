#pragma once

#include <cstdint>

class Racer;
class RacerSetup;
struct PackedControlData;

// The animation graph's inputs of one racer and step, packed into three
// 16-bit words (a ghost recording stores one per frame, so the layout is
// fixed; fields are placed by explicit shifts):
//   word 0: steering (signed 6 bits, 15-10), drifting (signed 6, 9-4),
//           drift state (3-2), shunt severity (1-0)
//   word 1: ideal state (15-11), speed (5 bits, 10-6), animation id (5-2),
//           shunt direction (1-0)
//   word 2: wheelie-stunt count (15-14), reversing (13)
// Setters scale, limit and truncate toward zero.
struct sAnimLogicParams {
    void SetSteering(float steering);                 // x 31, -31 to 31
    void SetDrifting(float drift, uint32_t driftState); // x 31, -31 to 31
    void SetSpeed(float speed);                       // x 31 / 3, 0 to 31
    void SetShuntSeverity(uint32_t severity);
    void SetShuntDirection(uint32_t direction);
    void SetIdealStateId(uint32_t state);
    void SetAnimationId(uint32_t id);
    void SetIsReversing(bool reversing);
    void SetWheelyStuntCount(uint32_t count); // limited to 3

    float GetSteering() const { return static_cast<float>(Signed6(m_aWords[0] >> 10)) / 31.0f; }
    float GetDrifting() const { return static_cast<float>(Signed6(m_aWords[0] >> 4)) / 31.0f; }
    uint32_t GetDriftState() const { return (m_aWords[0] >> 2) & 0x3u; }
    uint32_t GetShuntSeverity() const { return m_aWords[0] & 0x3u; }
    uint32_t GetIdealStateId() const { return (m_aWords[1] >> 11) & 0x1Fu; }
    float GetSpeed() const { return 3.0f * static_cast<float>((m_aWords[1] >> 6) & 0x1Fu) / 31.0f; }
    uint32_t GetAnimationId() const { return (m_aWords[1] >> 2) & 0xFu; }
    uint32_t GetShuntDirection() const { return m_aWords[1] & 0x3u; }
    uint32_t GetWheelyStuntCount() const { return (m_aWords[2] >> 14) & 0x3u; }
    bool GetIsReversing() const { return ((m_aWords[2] >> 13) & 0x1u) != 0; }

    uint16_t m_aWords[3] = {};

private:
    static int32_t Signed6(uint32_t bits) { return static_cast<int32_t>((bits & 0x3Fu) ^ 0x20u) - 0x20; }
    void Put(uint32_t word, uint32_t shift, uint32_t width, uint32_t value);
};
static_assert(sizeof(sAnimLogicParams) == 6);

struct AnimLogicUpdateParams {
    Racer* m_pRacer = nullptr; // the special-move node clears its request flags
    const RacerSetup* m_pRacerSetup = nullptr;
    const PackedControlData* m_pControlData = nullptr;
    sAnimLogicParams m_Params;
};
