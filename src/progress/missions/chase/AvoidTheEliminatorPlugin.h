#pragma once

#include "progress/missions/MissionPlugin.h"

// Avoid the Eliminator's countdown on the race clock and who it has
// knocked out. The countdown counts frame time: fixed on the virtual
// clock, so a run repeats (an online race would need it in lock-step).
class AvoidTheEliminatorPlugin final : public MissionPlugin {
public:
    static constexpr float kFirstCountdown = 30.0f;
    static constexpr float kNextCountdown = 15.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override {}
    void RequestHUD(int racer) override;
    void OnStartHud() override;

    // When the race clock has run out: true with the place to knock out.
    bool EliminateRacer(int& position) const;
    // Racer `racer` is out: the next to go is one place further up.
    void EliminatedRacer(int racer);
    // The next, shorter countdown starts.
    void ResetTimer();
    bool IsRacerEliminated(int racer) const;
    void DisplayInstructions(int) {}
    float GetCountdownTimer(int) const { return elimination_timer - mTimer; }
    // The racer in the place to be knocked out next; 0xFFFFFFFF for none.
    uint32_t GetCurrentlyLast() const { return m_uCurrentlyLast; }

private:
    // Moves the race HUD's timer where a single player's countdown shows.
    static void PlaceTimer();

    float elimination_timer = kFirstCountdown; // length of the current countdown
    float mTimer = 0.0f;                        // seconds since it started
    int mPosition = 0;                          // the place knocked out next
    int mLastEliminated = -1;
    bool mbEliminated[kNumRacers] = {};
    uint32_t m_uCurrentlyLast = 0xFFFFFFFFu;
};
