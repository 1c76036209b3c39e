/*
 * Declares the race's side of the audio interface: queries that take and return racer ids, plus
 * one slot for the level music. The queries are answered from a manager held by reference, so
 * nothing about the race is cached here and results can change from call to call. The music
 * pointer is the only state the object keeps for itself.
 */
#pragma once

#include "audio/game/AudioGameState.h"

// A forward declaration is enough for the reference member; the calls into the manager are in the
// source file.
class RaceManager;

// The race as the audio glue and the announcer see it, answered by the race
// manager and its race flow.
class RaceManagerAudioState final : public AudioGameState {
public:
    // The manager is kept by reference and must outlive this object.
    explicit RaceManagerAudioState(RaceManager& manager) : m_manager(manager) {}
    // A copy would carry its own music pointer, which would drift from the original's after the
    // next SetLevelMusic.
    RaceManagerAudioState(const RaceManagerAudioState&) = delete;
    RaceManagerAudioState& operator=(const RaceManagerAudioState&) = delete;

    bool IsCommentaryOff() const override;
    bool IsRaceCommentaryOff() const override;
    uint32_t GetGameType() const override;
    // Mission rules and network finishers come with their subsystems.
    bool IsMissionRuleInstalled(uint32_t) const override { return false; }
    bool IsWaitingForNetFinishers() const override { return false; }

    bool IsRacing() const override;
    uint32_t GetNumRacers() const override;
    uint32_t GetNumActiveRacers() const override;
    uint32_t GetNumLaps() const override;
    int32_t GetRacerInPosition(uint32_t position) const override;
    int32_t GetFirstHumanRacer() const override;
    int32_t GetLocalRacer(int32_t localPlayer) const override;
    bool GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const override;

    bool RacerExists(uint32_t id) const override;
    bool IsRaceComplete(uint32_t id) const override;
    uint32_t GetPosition(uint32_t id) const override;
    uint32_t GetLap(uint32_t id) const override;
    float GetRaceDistance(uint32_t id) const override;
    KoVector3 GetRacerPosition(uint32_t id) const override;
    bool HasLargeCollision(uint32_t id) const override;
    bool IsHuman(uint32_t id) const override;
    uint32_t GetCommentaryHash(uint32_t id, eComType kind) const override;
    void TriggerVoice(uint32_t id, Voice voice) override;

    uint32_t GetNumViews() const override;
    int32_t GetViewRacer(uint32_t view) const override;

    // The track table's event prefixes come with the track's audio rows.
    uint32_t GetTrackEventPrefixes(const char**, uint32_t) const override { return 0; }
    // Stores the pointer without taking ownership: the previous noise is neither stopped nor
    // freed, and passing null empties the slot.
    void SetLevelMusic(XoAL2_Noise* noise) override { m_pLevelMusic = noise; }
    XoAL2_Noise* GetLevelMusic() const override { return m_pLevelMusic; }
    XoAL2_Noise* GetActiveAmbience() const override;

private:
    RaceManager& m_manager;
    XoAL2_Noise* m_pLevelMusic = nullptr;
};
