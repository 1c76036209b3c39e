#pragma once

#include "foundation/VornHash.h"
#include "specialmoves/Revenge_Base.h"

// The tornado: with the move's boost the racer rides rails lifted inside a
// tornado item that travels with it and flips over the racers it sweeps
// up; the views of human players shake the more the nearer they are to it,
// and in the last second of the phase the racer comes back down.
class Revenge_Tornado : public Revenge_Base {
public:
    static constexpr uint32_t kTornadoAmmo = Hash("Tornado");
    static constexpr uint32_t kTornadoBranch = Hash("TornadoScale");
    static constexpr uint32_t kTornadoWobble = 0x98C1756Au;
    static constexpr float kWobbleRange = 120.0f;  // metres
    static constexpr float kLiftHeight = 4.0f;     // metres above the rails
    static constexpr float kLandingTime = 1.0f;    // seconds before the end the racer comes down
    static constexpr uint32_t kAnimRide = 2;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnEndEnding() override;
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    void Reset() override;

    // The camera wobble multiplier at `distance` metres from the tornado.
    static float WobbleAt(float distance);

    Item* m_pTornadoItem = nullptr; // while the move is active
    float m_fRevengeTime = 0.0f;

private:
    void LaunchTornado();
    // The tornado's speeds and velocity follow the racer.
    void KeepWithRacer() const;
    void ShakeViews() const;
    void ExpireTornado();
};
