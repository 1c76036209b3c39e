#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_StaticList.h"
#include "audio/al0/XoAL0_XMLParserSlim.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"

class XoAL1_AudioManager;

// One animation sound event: the sound event `hash` fires when a clip
// `animHash` crosses `frameIndex` (in the file's frames, half the clip's).
struct AnimAudioEntry {
    enum : uint32_t {
        kFlag3D = 1,           // placed at the model, following it
        kFlag2DDistance = 2,   // 2-D, attenuated by distance
        kFlagLooping = 4,      // never fired by crossing a frame
    };
    uint32_t flags = 0;
    uint32_t hash = 0;
    uint32_t animHash = 0;
    float frameIndex = -1.0f; // never set: never crossed
};

// The events of one animated model.
class AnimAudioData : public XoAL0_Object {
public:
    virtual ~AnimAudioData() = default;

    // Fires the events of clip `animHash` whose frames a clip of `numFrames`
    // frames crossed from `previous` to `current` (wrapping when previous >
    // current); positional events follow the model every call.
    // Items play their own slots instead (their override).
    virtual void Process(uint32_t animHash, float previous, float current, float numFrames) const;
    // The sounds play at the branch's world position.
    void UpdateMatrix(const KoMatrix44& world);

    AnimAudioEntry* m_AnimAudioEntryData = nullptr;
    uint16_t m_NumAnimEntries = 0;
    KoVector3 m_Position;
    KoVector3 m_Velocity;
    uint32_t m_iObjectHash = 0;   // name hash of the model
    uint32_t m_iPositionHash = 0; // name hash of the branch the sounds follow
};

class AnimAudioDataList : public XoAL0_Object {
public:
    // The list of the loaded resource `name` ("<name>.axml"); null when it
    // is not loaded.
    static AnimAudioDataList* OfResource(const char* name);
    // The record of the model `objectHash`; null when there is none.
    AnimAudioData* Find(uint32_t objectHash);

    XoAL0_StaticList<AnimAudioData> m_AnimAudioDataArray;
};

// Reads an animation sound list ("AAELists/<name>", XML) into an
// AnimAudioDataList, one record per "AnimAudioEntryList":
//
//   <xo_AnimData>
//     <AnimData numentries="N">                      N record slots
//       <AnimAudioEntryList modelname="M" positionname="P" numentries="E">
//         <AnimAudioEntry flag="F" animname="C" hashname="S" frame="T"/>
//
// Each list owns its own event array of E events, made by its own
// "numentries" (none: it stores no events; more than kMaxEventsPerList: it
// is refused and stores none); events past E, and lists past N, are
// dropped (the latter with the library's full-list line). Records and
// arrays come from the library's allocator: a list loaded as a resource is
// made in the main heap, so that it outlives the race's audio heap clear.
//
// One file is bounded as a whole too: a file of more than kMaxFileBytes is
// not read, and one asking for more than kMaxListsPerFile records or
// kMaxEventsPerFile events in all is refused (IsRefused), so that a crafted
// list cannot fill the audio heap or hold the load for minutes.
class AAE_Loader : public XoAL0_XMLParserSlim {
public:
    static constexpr uint32_t kMaxEventsPerList = 1024;
    static constexpr uint32_t kMaxEventsPerFile = 8192;
    static constexpr uint32_t kMaxListsPerFile = 256;
    static constexpr uint32_t kMaxFileBytes = 256 * 1024;

    explicit AAE_Loader(XoAL1_AudioManager* audioManager);
    // Gives back what it made (blocks inside an audio heap stay until the
    // heap is cleared).
    ~AAE_Loader() override;
    AAE_Loader(const AAE_Loader&) = delete;
    AAE_Loader& operator=(const AAE_Loader&) = delete;

    uint32_t OnElementOpen(const char* name) override;
    uint32_t OnElementClose(const char* name) override;
    uint32_t OnAttributeName(const char* name) override;
    uint32_t OnAttributeValue(const char* value) override;

    // The records read; null until "AnimData" was read.
    AnimAudioDataList* GetAnimAudioDataList() { return m_AnimAudioDataList; }
    // Why the file was refused (it asked for more than a file may hold);
    // null when it was not.
    const char* IsRefused() const { return m_pRefusal; }

private:
    // The manager the events' sounds belong to; read once the racers'
    // animation fires them.
    [[maybe_unused]] XoAL1_AudioManager* m_AudioManager;
    AnimAudioDataList* m_AnimAudioDataList = nullptr;
    AnimAudioData* m_AnimAudioData = nullptr;   // the record being read
    AnimAudioEntry* m_AnimAudioEntry = nullptr; // the event being read
    AnimAudioEntry* m_AnimAudioEntryArray = nullptr;
    uint32_t numberOfEntriesXml = 0; // the array's capacity
    uint32_t entryCounter = 0;       // events stored in it
    uint32_t m_uFileEvents = 0;      // event slots made for the whole file
    const char* m_pRefusal = nullptr;
};
