#pragma once

#include <cstdint>

#include "audio/al0/XoVector3.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "foundation/maths/KoVector3.h"

class XoAL2_Noise;

// A game vector as the audio library takes it.
inline XoVector3 ToXo(const KoVector3& v) { return {v.x, v.y, v.z}; }

// What a vehicle asks of the audio library beyond its sounds' own
// operations: finding sounds and engine configurations by name hash, the
// speech queue, the listener, the master reverb and the air-time mix. The
// defaults go to the library's facade; a test installs a double.
class VehicleSoundHooks {
public:
    virtual ~VehicleSoundHooks() = default;

    // The hooks in force: the installed ones, else the library's.
    static VehicleSoundHooks& Get();
    // Installs `hooks` (null restores the library's); not owned.
    static void Set(VehicleSoundHooks* hooks);

    // The sound of event `hash`: with `instance` a private instance of it.
    // Null when the event does not exist.
    virtual XoAL2_Noise* FindSound(uint32_t hash, bool instance);
    // Engine components and parts take their list nodes from the library's
    // current heap, which stays locked but while sounds are being built.
    virtual void SetBuildingSounds(bool building);
    // The engine configuration named by `hash`, null for none.
    virtual const XoAL2_EngineSim::Config* FindEngineConfig(uint32_t hash);
    // Queues a voice line; the queue drops it after `lifetimeMs` waiting.
    virtual void AddSpeechCue(XoAL2_Noise* noise, uint32_t lifetimeMs);
    // What the announcer says of the driver with voice name `voice` (its
    // comment `leadComment` among them): loaded into the level's sound
    // memory unless it is there already.
    virtual void LoadAnnouncerLines(const char* voice, uint32_t leadComment);
    virtual KoVector3 GetListenerPosition();
    virtual void SetMasterReverbVolume(float volume);
    // The air-time mix: fade the mix group of event `hash` up or down, and
    // whether it is still fading; duck the groups under it (`restore`
    // brings them back over `steps`, `steps` 0 releases them at once).
    virtual void FadeMixGroup(uint32_t hash, bool up);
    virtual bool IsMixGroupFading(uint32_t hash);
    virtual void DuckAirtimeGroups(uint16_t steps, bool restore);
};
