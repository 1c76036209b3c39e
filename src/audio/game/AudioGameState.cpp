/*
 * Holds the one pointer through which the audio code reaches the race, and a stand-by object that
 * answers when none is set. Callers get a reference either way, so they need no null test of their
 * own.
 */
#include "audio/game/AudioGameState.h"

namespace {

// Answers every query with a neutral value and ignores what it is given. The commentary switches
// read as on, yet game type 0 with no mission rule still makes the commentary manager's gate
// refuse.
class NoRace : public AudioGameState {
public:
    bool IsCommentaryOff() const override { return false; }
    bool IsRaceCommentaryOff() const override { return false; }
    uint32_t GetGameType() const override { return 0; }
    bool IsMissionRuleInstalled(uint32_t /*scoreType*/) const override { return false; }
    bool IsWaitingForNetFinishers() const override { return false; }
    bool IsRacing() const override { return false; }
    uint32_t GetNumRacers() const override { return 0; }
    uint32_t GetNumActiveRacers() const override { return 0; }
    uint32_t GetNumLaps() const override { return 0; }
    int32_t GetRacerInPosition(uint32_t /*position*/) const override { return kNoRacer; }
    int32_t GetFirstHumanRacer() const override { return kNoRacer; }
    int32_t GetLocalRacer(int32_t /*localPlayer*/) const override { return kNoRacer; }
    // The output arguments stay untouched, so a caller may read them only after true.
    bool GetFinisher(uint32_t /*place*/, uint32_t& /*racerId*/, bool& /*completed*/) const override { return false; }
    bool RacerExists(uint32_t /*id*/) const override { return false; }
    bool IsRaceComplete(uint32_t /*id*/) const override { return false; }
    uint32_t GetPosition(uint32_t /*id*/) const override { return 0; }
    uint32_t GetLap(uint32_t /*id*/) const override { return 0; }
    float GetRaceDistance(uint32_t /*id*/) const override { return 0.0f; }
    KoVector3 GetRacerPosition(uint32_t /*id*/) const override { return KoVector3(0.0f, 0.0f, 0.0f); }
    bool HasLargeCollision(uint32_t /*id*/) const override { return false; }
    bool IsHuman(uint32_t /*id*/) const override { return false; }
    uint32_t GetCommentaryHash(uint32_t /*id*/, eComType /*kind*/) const override { return 0; }
    void TriggerVoice(uint32_t /*id*/, Voice /*voice*/) override {}
    // One view, not 0, so object sounds are still placed in 3D.
    uint32_t GetNumViews() const override { return 1; }
    int32_t GetViewRacer(uint32_t /*view*/) const override { return kNoRacer; }
    uint32_t GetTrackEventPrefixes(const char** /*prefixes*/, uint32_t /*room*/) const override { return 0; }
    void SetLevelMusic(XoAL2_Noise* /*noise*/) override {}
    XoAL2_Noise* GetLevelMusic() const override { return nullptr; }
    XoAL2_Noise* GetActiveAmbience() const override { return nullptr; }
};

NoRace s_noRace;
AudioGameState* s_state = nullptr;

} // namespace

// The pointer is kept without being owned: the state must outlive its use here, or null must be
// set before it goes.
void SetAudioGameState(AudioGameState* state) { s_state = state; }

AudioGameState& GetAudioGameState() { return s_state != nullptr ? *s_state : s_noRace; }
