/*
 * Replaces the audio library with objects that remember what the vehicle asked for and make no
 * sound. A test registers events with Add, the vehicle gets them through FindSound, and the test
 * then reads the same objects' counts and last settings. Both sides meet on the event's hash, so
 * an event has to be added before the vehicle looks it up.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_Noise.h"
#include "vehicle/services/VehicleSoundHooks.h"

// A sound that only records what is asked of it.
class RecordingNoise : public XoAL2_Noise {
public:
    explicit RecordingNoise(uint32_t hash) : XoAL2_Noise(hash, nullptr) {}

    uint32_t Start() override
    {
        playing = true;
        // Counts requests, not changes: starting a sound that already plays adds one more. Only
        // Stop ends it, as no sound runs out by itself.
        ++starts;
        return 0;
    }
    uint32_t Stop() override
    {
        playing = false;
        ++stops;
        return 0;
    }
    bool IsPlaying() const override { return playing; }
    XoAL1_PlaybackItem* Duplicate(uint16_t) override { return nullptr; }
    uint32_t InstanceChildren() override { return 0; }
    uint32_t SetVolume(uint16_t level) override
    {
        volume = level;
        return 0;
    }
    uint32_t SetFrequencyOffset(float factor) override
    {
        frequency = factor;
        return 0;
    }
    uint32_t SetPosition(const XoVector3& p, const XoVector3&) override
    {
        // The last position wins; the second vector is dropped.
        position = p;
        return 0;
    }

    bool playing = false;
    int starts = 0;
    int stops = 0;
    // Stays at full scale until the first SetVolume.
    uint16_t volume = 0xFFFF;
    float frequency = 0.0f;
    XoVector3 position{0.0f, 0.0f, 0.0f};
};

// The audio library as the vehicle sees it: the events named with Add
// exist (instancing gives the one sound back), speech cues are recorded.
class SoundRecorder : public VehicleSoundHooks {
public:
    RecordingNoise& Add(const std::string& name) { return Add(XoAL0_Hash_String(name.c_str())); }
    // An event known by its id alone.
    RecordingNoise& Add(uint32_t hash)
    {
        // A new hash gets an empty slot, filled below. Adding an event again returns the same
        // sound with its counts intact.
        auto& noise = m_noises[hash];
        if (noise == nullptr)
            noise = std::make_unique<RecordingNoise>(hash);
        return *noise;
    }
    // The sound of that event, null when it was not added.
    RecordingNoise* Find(const std::string& name) const
    {
        auto it = m_noises.find(XoAL0_Hash_String(name.c_str()));
        return it != m_noises.end() ? it->second.get() : nullptr;
    }

    // Gives the one shared object on each request, so counts add up over all who use that event.
    XoAL2_Noise* FindSound(uint32_t hash, bool) override
    {
        auto it = m_noises.find(hash);
        return it != m_noises.end() ? it->second.get() : nullptr;
    }
    const XoAL2_EngineSim::Config* FindEngineConfig(uint32_t) override { return nullptr; }
    void SetBuildingSounds(bool) override {}
    void AddSpeechCue(XoAL2_Noise* noise, uint32_t lifetimeMs) override
    {
        // The cue is only noted; the sound isn't started, and its counts stay as they were.
        speech.push_back({noise, lifetimeMs});
    }
    void LoadAnnouncerLines(const char* voice, uint32_t leadComment) override
    {
        announcerLines.push_back({voice, leadComment});
    }
    KoVector3 GetListenerPosition() override { return listener; }
    void SetMasterReverbVolume(float volume) override { reverb = volume; }
    void FadeMixGroup(uint32_t, bool) override {}
    // Fades are ignored above, so none is ever reported as running.
    bool IsMixGroupFading(uint32_t) override { return false; }
    void DuckAirtimeGroups(uint16_t, bool) override {}

    struct Cue {
        XoAL2_Noise* noise;
        uint32_t lifetimeMs;
    };
    std::vector<Cue> speech;
    std::vector<std::pair<std::string, uint32_t>> announcerLines; // voice, lead comment
    KoVector3 listener{0.0f, 0.0f, 0.0f};
    // Negative until a volume is set, which tells "not called" from a volume of 0.
    float reverb = -1.0f;

private:
    // Owns the sounds. Their addresses stay valid as more are added, so references from Add can be
    // kept for the recorder's lifetime.
    std::map<uint32_t, std::unique_ptr<RecordingNoise>> m_noises;
};
