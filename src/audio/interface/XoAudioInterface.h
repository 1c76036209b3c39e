#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_Error.h"
#include "audio/al0/XoVector3.h"

class ConfigManager;
class XoAL0_Heap;
class XoAL1_AudioManager;
class XoAL1_Channel_Wii;
class XoAL1_Group;
class XoAL1_Streamer_Wii;
class XoAL2_AsyncManager;
class XoAL2_AudioCue;
class XoAL2_Comment;
class XoAL2_CommentManager;
class XoAL2_Noise;
class XoAL2_SpotManager;
class XoTestLib;

// The state setters' commands; any other value does nothing.
enum XoAudioInterface_Command : int32_t {
    XoAudioInterface_Command_Stop = 0,
    XoAudioInterface_Command_Start = 1,
    XoAudioInterface_Command_Pause = 2,
    XoAudioInterface_Command_UnPause = 3,
};

// The one door to the audio library: it owns the audio manager and the
// library's singletons, drives them once a frame, queues heap and load
// commands and finds the playable object of an event's name hash. Static
// members only; game thread only. Results: 0 done, 1 not done (no manager,
// no object, a full queue) unless said otherwise. The console's entry is
// XoAudioInterfaceWii::Init.
class XoAudioInterface {
public:
    static constexpr uint16_t kMaxChannels = 96;
    static constexpr uint16_t kMaxStreamers = 5;
    static constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
    static constexpr uint32_t kWaitStepMs = 16; // a blocking wait's frame
    // The race's end queues the podium's three voices and lines and then the
    // human's own pair, and a comment needs one slot free beyond its lines.
    static constexpr uint16_t kSpeechCueEntries = 9;
    static constexpr uint16_t kMusicCueEntries = 12;
    static constexpr uint16_t kComments = 768;
    static constexpr uint32_t kSpots = 24;

    // The halves of start-up around making the platform's manager. Heaps
    // given as null come from the top of main memory.
    static uint32_t PrePlatformInit(const char* filePath, uint16_t sramAlignment, uint32_t dataHeapSize,
                                    uint32_t sramHeapSize, uint8_t* dataHeap, uint8_t* sramHeap, int8_t numSubHeaps);
    // The manager's heaps, the queue, the speech and music cues, the comment
    // manager (speaking through the speech cue), the spot manager, the
    // engine configurations, `channels` channels and `streamers` streamers,
    // and a first update of no time.
    static uint32_t PostPlatformInit(XoAL1_AudioManager* manager, uint16_t channels, uint16_t streamers);
    static XoAL1_Channel_Wii* CreateChannel(uint8_t index, const char* name, XoAL1_AudioManager* manager);
    static XoAL1_Streamer_Wii* CreateStreamer(uint8_t index, const char* name, XoAL1_AudioManager* manager);
    // Gives everything back. The game keeps its audio for the whole run;
    // tests start afresh.
    static void Shutdown();

    // The frame: one queue step (a failing command's code ends the frame
    // there), the cues, the comment manager, the spots, then the manager's
    // update, all with the same time.
    static uint32_t Update(uint32_t elapsedMs);
    static uint32_t SetListener(const XoVector3& position, const XoVector3& velocity, const XoVector3& top,
                                const XoVector3& front);

    // Queues the file's load and the wait for it (the callback and context
    // are not passed on); with `blocking` 1, returns once the queue is empty.
    static uint32_t LoadAudioXML(const char* fileName, int32_t blocking, void (*callback)(XoAL0_Error, void*),
                                 void* context);
    static uint32_t LockGlobalHeap();
    static uint32_t LockCurrentHeap();
    static uint32_t UnlockCurrentHeap();
    static uint32_t ClearGameHeap();
    static bool IsAsyncFinished();
    static uint32_t HasAllStreamingFinished();

    // The sounder or sounder group of an event; null for anything else.
    static XoAL2_Noise* GetNoiseFromEventID(uint32_t eventHash);
    // The mix group of a name hash; the last one found is kept for the next ask.
    static XoAL1_Group* GetMixGroupFromEventID(uint32_t groupHash);
    static uint32_t DoesEventExist(uint32_t eventHash);
    // The name hash of a new instance of the event's sounder or group, or 0.
    static uint32_t InstanceEvent(uint32_t eventHash);
    // Empties both cues and stops the commentary, then every sound.
    static uint32_t StopAllEvents();

    static uint32_t SetMusicState(XoAudioInterface_Command command, bool flag);
    static uint32_t SetSpeechState(XoAudioInterface_Command command, bool flag);
    static uint32_t SetCommentManState(XoAudioInterface_Command command, bool flag);
    // Queues music for as long as it takes; a full cue only warns (0).
    static uint32_t AddMusicCue(XoAL2_Noise* noise);
    static uint32_t AddSpeechCue(XoAL2_Noise* noise, uint32_t relevance, uint8_t priority, bool inhibitDuck);
    static uint32_t AddComment(XoAL2_Comment* comment);
    // The comment named `commentHash`, whose lines may wait `relevanceMs` in
    // the speech cue.
    static uint32_t TriggerComment(uint32_t commentHash, uint32_t relevanceMs);
    static uint32_t ClearAllPendingComments();

    static void SetMasterReverbVolume(uint32_t unit, bool wet, float volume);
    static uint32_t PauseAll();
    static uint32_t ResumeAll();
    // The mix groups' levels reach the voices at once (see the manager's).
    static uint32_t ApplyGroupVolumes();
    static uint32_t ResetAllDucking();

    // The developer tools' self-test: made once (1 without a manager or
    // room), when "testlib.xml" is loaded, waiting for it. While a test
    // runs, each frame shows its name and step and moves it on, and the
    // listener stays fixed at the origin.
    static uint32_t Init_TestLib();
    // 1 without the self-test or when it refuses.
    static uint32_t Begin_TestLib(int32_t testType);
    static uint32_t StopTest();
    // A test from the start, whatever ran before: the self-test made, the
    // running test ended and the audio moved on a millisecond, then the
    // test begun (the script native's and the debug menu's way in).
    static uint32_t StartTest(int32_t testType);

    static XoTestLib* m_pTestLib;
    static XoAL1_AudioManager* m_AudioManager;
    static uint8_t* m_DataHeap;
    static uint8_t* m_SRAMHeap;
    static uint32_t m_DataHeapSize;
    static uint32_t m_SRAMHeapSize;
    static int8_t m_NumSubHeaps;
    static bool m_bDataHeapCreated;
    static bool m_bSRAMHeapCreated;
    static uint32_t m_LastMixGroupEventID;
    static XoAL1_Group* m_LastMixGroup;
    static XoAL2_AsyncManager* m_AsyncManager;
    static XoAL2_AudioCue* m_SpeechCue;
    static XoAL2_AudioCue* m_MusicCue;
    static XoAL2_CommentManager* m_CommentManager;
    static XoAL2_SpotManager* m_SpotManager;
    static ConfigManager* m_EngineSimConfig;

private:
    // Before a data heap is cleared: the facade's cached group, the
    // engine configurations, spots, cue entries and comments that live there
    // are forgotten.
    static void ForgetHeap(const XoAL0_Heap& dataHeap);
    // What a frame runs after the queue's step.
    static uint32_t UpdateAfterQueue(uint32_t elapsedMs);
    // Works the queue off, a frame of 16 ms at a time.
    static void WaitForQueue();
};
