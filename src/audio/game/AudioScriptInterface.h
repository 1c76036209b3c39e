#pragma once

#include <cstdint>

class CollidableBody;

// The audio side of the scripts' audio natives: events, music, ducking, the
// level music, fades, object sounds and clearing the game audio heap. The
// script layer hashes the names it is given.
class AudioScriptInterface {
public:
    // Where a music duck's release time goes (the application's timer).
    using DuckTimerHook = void (*)(uint32_t milliseconds);

    static constexpr uint16_t kDuckLevel = 3000;
    static constexpr uint16_t kDuckSteps = 15;
    static constexpr uint32_t kDuckMs = 3500;
    static constexpr uint32_t kMasterMusicGroup = 0x8BB87623u;
    static constexpr uint32_t kSpeechRelevanceMs = 1000;
    static constexpr uint32_t kClearHeapWaitMs = 20;
    static constexpr uint32_t kClearHeapLimitMs = 4000;
    static constexpr float kVelocityDivisor = 5.0f;
    static constexpr float kMinVelocity = 0.1f;
    static constexpr uint16_t kMaxAttenuation = 1200;

    static void SetDuckTimerHook(DuckTimerHook hook);

    // The second argument is not used; no mix-group routing.
    static uint32_t Start(uint32_t eventHash, uint32_t unused, bool restart);
    static uint32_t Stop(uint32_t eventHash);
    // The comment named `commentHash`, as a HUD comment of 1000 ms.
    static void StartSpeech(uint32_t commentHash);
    // Starts the event's noise unless it plays.
    static void StartMusic(uint32_t eventHash, uint32_t unused, bool unusedFlag);
    static void StopMusic(uint32_t eventHash);
    // Ducks the group by 3000 over 15 updates; the application restores it
    // 3500 ms later. Nothing for a name that is no mix group.
    static void DuckMusic(uint32_t groupHash);
    // Starts the music cue and queues the event's noise on it.
    static void AddMusicCue(uint32_t eventHash);
    // Stops the music cue and its sounds.
    static void ClearMusicCue();
    // Blocks until the audio queue has cleared the heap: at most about
    // 4 s, then says so and goes on.
    static void ClearGameHeap();
    // The generic collision sound at the body, levelled by its speed (a
    // displacement per logic step): slower than 0.5 a step makes no sound.
    static void StartObjCollision(uint32_t unusedEvent, bool unusedFlag, CollidableBody* body);
    static void StartObjectSfx(uint32_t eventHash, bool unusedFlag, CollidableBody* body);
    // The level music: the event's noise, or none.
    static void SelectLevelMusic(uint32_t eventHash);
    // The master music group to silence over `milliseconds`.
    static void FadeOut(uint32_t milliseconds);
    // The master music back to full level, no ducks, speech running.
    static void ResetAudioForFrontend();
    static bool HasAllSpeechFinished();
    // The frame's hook after the audio library's; changes nothing.
    static void Update(uint32_t /*milliseconds*/) {}

    // The attenuation of a collision whose displacement per logic step is
    // `displacement` long; false when it is too slow to sound.
    static bool CollisionAttenuation(float displacement, uint16_t& attenuation);

private:
    // The noise at the body for one view, or unplaced for split screen.
    static void PlaceAtBody(class XoAL2_Noise& noise, CollidableBody& body);
};
