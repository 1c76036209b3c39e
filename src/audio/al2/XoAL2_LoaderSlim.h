#pragma once

#include <cstdint>

#include "audio/al0/XoVector3.h"
#include "audio/al1/XoAL1_LoaderSlim.h"
#include "audio/al2/vehicle/XoAL2_EngineSim.h"
#include "audio/al2/XoAL2_SounderGroup.h"
#include "audio/al2/XoAL2_Sounder.h"

class XoAL2_AudioGroup;
class XoAL2_Spot;
class XoAL2_SpotManager;
class XoAL2_Noise;
class XoAL2_SoundInfo;
class XoAL2_SoundInfoGroup;

// The reader of the event description (level 2): sounders, sounder groups,
// sound infos and their groups, audio groups. Each handler lets the level-1
// reader see the element first, so one file may hold both levels.
//
//   <xo_level2>
//     <sounder> <id name="HUD_BEEP"/> <source_data name="beep"/> <type value="2D"/> </sounder>
//     <sounder_group> <id name="HUD_CLICKS"/> <perf_type value="RANDOM" type="shuffle"/>
//       <sounder_list> <sounder name="HUD_BEEP"/> </sounder_list> </sounder_group>
//   </xo_level2>
//
// An object is made when its element opens (from pool A of the current
// heap), takes the properties of its child elements' attributes in document
// order, and is registered when its element closes. Names are hashed; a
// name that finds nothing leaves the property unset, and the first such name
// of a sample, a sounder or an event (whose sound is then lost) is kept for
// the loader to say (MissingName). Spots and engine
// configurations go to the lists the reader is given; without one, their
// elements make nothing.
class XoAL2_LoaderSlim : public XoAL1_LoaderSlim {
public:
    explicit XoAL2_LoaderSlim(XoAL1_AudioManager* manager, XoAL2_SpotManager* spots = nullptr,
                              ConfigManager* engines = nullptr);

    uint32_t OnElementOpen(const char* name) override;
    uint32_t OnAttributeValue(const char* value) override;
    uint32_t OnElementClose(const char* name) override;

    // The first sample, sounder or event the file names that is not there,
    // in words ("names the sample \"x\", which is not there: ..."); null
    // when every one was found.
    const char* MissingName() const { return m_MissingName[0] != '\0' ? m_MissingName : nullptr; }

private:
    // One property: an attribute of a child element of the open object
    // (`attribute` null: any; `parent` non-null: only under that element).
    struct Property {
        const char* element;
        const char* attribute;
        const char* parent;
        void (XoAL2_LoaderSlim::*apply)(const char* value);
    };
    static const Property kObjectProperties[];
    static const Property kAudioGroupProperties[];

    // The open object that takes the properties: a sounder, else a sounder
    // group; else (no playing object open) a sound info, else its group.
    XoAL2_Noise* PlayingObject() const;
    XoAL2_SoundInfo* InfoObject() const;
    XoAL2_SounderGroup* OpenSounderGroup() const;
    XoAL2_SoundInfoGroup* OpenSoundInfoGroup() const;
    bool Dispatch(const Property* properties, const char* value);
    void ResetGroupSettings();
    void ResetRandomisation();

    void SetObjectName(const char* value);
    void SetMixGroup(const char* value);
    void SetChannelGroup(const char* value);
    void SetPriority(const char* value);
    void EnableTimer(const char* value);
    void SetTimerInterval(const char* value);
    void SetVolume(const char* value);
    void SetFrequencyOffset(const char* value);
    void SetPan(const char* value);
    void SetPositionComponent(const char* value);
    void SetMinMax(const char* value);
    void SetChannelType(const char* value);
    void SetLoop(const char* value);
    void SetParameter(const char* value);
    void SetRandomisation(const char* value);
    void SetSourceData(const char* value);
    void SetPerfType(const char* value);
    void AppendSounder(const char* value);
    void SetEntryDelay(const char* value);
    void SetXFade(const char* value);
    void SetXFadeEntry(const char* value);
    void AppendSoundInfo(const char* value);
    void SetAudioGroupName(const char* value);
    void AddGroupPosition(const char* value);
    void SetPositionOffset(const char* value);
    void AddPositionSound(const char* value);
    // The attributes of an open spot, and of an open engine configuration.
    void ParseSpot(const char* value);
    void ParseEngineSim(const char* value);

    void ApplyPerfType();
    void ApplyXFade();
    void ApplyRandomisation();

    XoAL2_Sounder* m_Sounder = nullptr;
    XoAL2_SounderGroup* m_SounderGroup = nullptr;
    XoAL2_SoundInfo* m_SoundInfo = nullptr;
    XoAL2_SoundInfoGroup* m_SoundInfoGroup = nullptr;
    XoAL2_AudioGroup* m_AudioGroup = nullptr;
    XoAL2_Spot* m_Spot = nullptr;
    XoAL2_SpotManager* m_SpotManager;
    ConfigManager::Entry* m_EngineSim = nullptr;
    ConfigManager* m_EngineSimConfig;
    uint32_t m_PositionName = 0;
    XoVector3 m_PositionOffset;
    // Pending randomisation, by XoAL2_Sounder_RandomParamType.
    float m_RandomMin[XoAL2_Sounder_RandomParamType_MAX] = {};
    float m_RandomMax[XoAL2_Sounder_RandomParamType_MAX] = {};
    bool m_RandomEnable[XoAL2_Sounder_RandomParamType_MAX] = {};
    uint32_t m_RandomKind = 0;
    // Pending sounder-group settings, applied when their element closes.
    XoAL2_SounderGroup_PerfType m_SGPerfType = XoAL2_SounderGroup_PerfType_Random;
    XoAL2_Noise* m_SounderGroupsLastNoiseEntry = nullptr;
    XoAL2_SounderGroup_PerfInfo_Random_Type m_SGRandomType = XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle;
    bool m_SGRandomRepeat = false;
    uint8_t m_SGMasterProb = 100;
    bool m_SGSequenceResetOnStop = true;
    bool m_SGSequenceMultiplay = false;
    float m_SGXFadeMin = 0.0f;
    float m_SGXFadeMax = 1000.0f;
    uint32_t m_SGXFadeParamIndex = 0;
    bool m_SGXFadeSounderUsePitch = true;
    float m_SGXFadeSounderPitchBase = 1000.0f;
    uint32_t m_SGXFadeSounderEntryPosition[4] = {};
    float m_SGXFadeSounderEntryAttenuation[4] = {};
    uint32_t m_SGXFadeSounderEntryReadIndex = 0;
    XoAL2_SounderGroup_PerfInfo_IndexType m_SGIndexType = XoAL2_SounderGroup_PerfInfo_IndexType_Index;
    uint32_t m_SGIndexParamIndex = 0;
    // The pending `position` and `minmax` values and the `parameter` index:
    // a `position` applies at its `z` with whatever `x` and `y` came last.
    XoVector3 m_Position;
    float m_MinDistance = 0.0f;
    uint32_t m_ParameterIndex = 0;
    char m_MissingName[160] = {};

    // Keeps the first name that found nothing: `kind` names what it should
    // have been, `loss` what goes without it.
    void NoteMissing(const char* kind, const char* name, const char* loss);
};
