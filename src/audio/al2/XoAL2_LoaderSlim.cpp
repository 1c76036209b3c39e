/*
 * Turns the events of an XML parse into sounders, groups, sound infos, audio groups, spots and
 * engine configurations. An opening element creates an object and keeps it as the open one;
 * attributes then set it directly or collect in pending members, and closing elements apply what
 * was collected or hand the object to its manager. Attributes of playing objects, infos and audio
 * groups find their handler through a table, while spots and engines have a parser each. The base
 * class sees each event first, and a non-zero result from it ends the handling. Samples, sounders
 * and events are looked up by name as the attribute is read, so they have to be known to the
 * manager before something refers to them.
 */
#include "audio/al2/XoAL2_LoaderSlim.h"

#include <cstdio>
#include <cstring>

#include "audio/XoItemTypes.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_AudioManager.h"
#include "audio/al1/XoAL1_ChannelData.h"
#include "audio/al2/XoAL2_AudioGroup.h"
#include "audio/al2/XoAL2_SoundInfo.h"
#include "audio/al2/XoAL2_Spot.h"
#include "platform/ConsoleArithmetic.h"

namespace {

// A flag is set unless its text begins with "0".
bool Flag(const char* value) { return value[0] != '0'; }

// Caps a level at the top of 16 bits: 70000 becomes 65535, where a plain cast would wrap it to
// 4464.
uint16_t ToLevel(float value)
{
    const uint32_t level = FloatToU32(value);
    return static_cast<uint16_t>(level < 0xFFFFu ? level : 0xFFFFu);
}

// Takes its arguments by value, so that 0u arrives as a number and selects the constructor that
// takes a hash. The callers below keep the result without a check, and the handlers test the kept
// pointer before they use it.
template <typename T, typename... Args>
T* NewInHeap(Args... args)
{
    return new (1, XoAllocationPool_A, alignof(T)) T(args...);
}

struct NamedValue {
    const char* name;
    int32_t value;
};

// Matched without regard to case, as are the random kinds below.
constexpr NamedValue kChannelTypes[] = {
    {"2D", XoAL1_ChannelType_2D}, {"3D", XoAL1_ChannelType_3D}, {"2DDistance", XoAL1_ChannelType_2DDistance}};
constexpr NamedValue kRandomKinds[] = {{"attn", XoAL2_Sounder_RandomParamType_Attenuation},
                                       {"freq", XoAL2_Sounder_RandomParamType_FrequencyOffset},
                                       {"pan", XoAL2_Sounder_RandomParamType_Pan},
                                       {"delay", XoAL2_Sounder_RandomParamType_Delay}};
// Exact case, unlike the two above.
constexpr NamedValue kPerfTypes[] = {
    {"XFADE", XoAL2_SounderGroup_PerfType_XFade}, {"RANDOM", XoAL2_SounderGroup_PerfType_Random},
    {"SEQUENCE", XoAL2_SounderGroup_PerfType_Sequence}, {"DELAY", XoAL2_SounderGroup_PerfType_Delay},
    {"CHAIN", XoAL2_SounderGroup_PerfType_Chain}, {"INDEX", XoAL2_SounderGroup_PerfType_Index}};

// The value `text` names in `table`, or -1.
template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const char* text, bool ignoreCase)
{
    // The callers take a result of 0 or more as found and otherwise leave the setting as it was,
    // so the values in a table must not be negative.
    for (const NamedValue& entry : table)
        if ((ignoreCase ? Xo_stricmp(text, entry.name) : std::strcmp(text, entry.name)) == 0)
            return entry.value;
    return -1;
}

} // namespace

// Each row gives an element, an attribute, the parent it needs and the handler. A null attribute
// or parent matches whatever is there; a handler with a null attribute tells the attributes apart
// itself. Dispatch stops at the row with a null element, so new rows have to go above it.
const XoAL2_LoaderSlim::Property XoAL2_LoaderSlim::kObjectProperties[] = {
    {"id", "name", nullptr, &XoAL2_LoaderSlim::SetObjectName},
    {"group", "name", nullptr, &XoAL2_LoaderSlim::SetMixGroup},
    {"channel_group", "name", nullptr, &XoAL2_LoaderSlim::SetChannelGroup},
    {"channel_group", "priority", nullptr, &XoAL2_LoaderSlim::SetPriority},
    {"timer", "enable", nullptr, &XoAL2_LoaderSlim::EnableTimer},
    {"timer", "interval", nullptr, &XoAL2_LoaderSlim::SetTimerInterval},
    {"volume", "value", nullptr, &XoAL2_LoaderSlim::SetVolume},
    {"freqoffset", "value", nullptr, &XoAL2_LoaderSlim::SetFrequencyOffset},
    {"pan", "value", nullptr, &XoAL2_LoaderSlim::SetPan},
    {"position", nullptr, nullptr, &XoAL2_LoaderSlim::SetPositionComponent},
    {"minmax", nullptr, nullptr, &XoAL2_LoaderSlim::SetMinMax},
    {"type", "value", nullptr, &XoAL2_LoaderSlim::SetChannelType},
    {"loop", "value", nullptr, &XoAL2_LoaderSlim::SetLoop},
    {"parameter", nullptr, "parameterlist", &XoAL2_LoaderSlim::SetParameter},
    {"random", nullptr, "randomisation", &XoAL2_LoaderSlim::SetRandomisation},
    {"source_data", "name", nullptr, &XoAL2_LoaderSlim::SetSourceData},
    {"perf_type", nullptr, nullptr, &XoAL2_LoaderSlim::SetPerfType},
    {"sounder", "name", "sounder_list", &XoAL2_LoaderSlim::AppendSounder},
    {"delay", "delay_value", "sounder", &XoAL2_LoaderSlim::SetEntryDelay},
    {"xfade", nullptr, nullptr, &XoAL2_LoaderSlim::SetXFade},
    {"xfade_entry", nullptr, nullptr, &XoAL2_LoaderSlim::SetXFadeEntry},
    {"soundinfo", "name", "soundinfo_list", &XoAL2_LoaderSlim::AppendSoundInfo},
    {nullptr, nullptr, nullptr, nullptr},
};

// Used only while an audio group is open and no playing object or info is. That lets its handlers
// use m_AudioGroup without a test.
const XoAL2_LoaderSlim::Property XoAL2_LoaderSlim::kAudioGroupProperties[] = {
    {"audio_group", "name", nullptr, &XoAL2_LoaderSlim::SetAudioGroupName},
    {"group_position", "name", nullptr, &XoAL2_LoaderSlim::AddGroupPosition},
    {"position_offset", nullptr, nullptr, &XoAL2_LoaderSlim::SetPositionOffset},
    {"position_sound", "name", nullptr, &XoAL2_LoaderSlim::AddPositionSound},
    {nullptr, nullptr, nullptr, nullptr},
};

XoAL2_LoaderSlim::XoAL2_LoaderSlim(XoAL1_AudioManager* manager, XoAL2_SpotManager* spots, ConfigManager* engines)
    : XoAL1_LoaderSlim(manager), m_SpotManager(spots), m_EngineSimConfig(engines)
{
}

// An open sounder comes before an open group. The cast gives the two branches of the conditional a
// common type.
XoAL2_Noise* XoAL2_LoaderSlim::PlayingObject() const
{
    return m_Sounder != nullptr ? static_cast<XoAL2_Noise*>(m_Sounder) : m_SounderGroup;
}

// Null while a playing object is open, so an attribute has one target at most. A handler from
// kObjectProperties that finds no playing object can count on an info here, because the table is
// consulted only when one of the two exists.
XoAL2_SoundInfo* XoAL2_LoaderSlim::InfoObject() const
{
    if (PlayingObject() != nullptr)
        return nullptr;
    return m_SoundInfo != nullptr ? m_SoundInfo : m_SoundInfoGroup;
}

// Settings that belong to a group ask for it here, so that they are not applied to it while a
// sounder is the open object.
XoAL2_SounderGroup* XoAL2_LoaderSlim::OpenSounderGroup() const { return m_Sounder == nullptr ? m_SounderGroup : nullptr; }

XoAL2_SoundInfoGroup* XoAL2_LoaderSlim::OpenSoundInfoGroup() const
{
    return PlayingObject() == nullptr && m_SoundInfo == nullptr ? m_SoundInfoGroup : nullptr;
}

// Gives each new group the defaults, so that attributes its description leaves out do not come
// from the group before. Sounder groups and sound info groups share these pending members.
void XoAL2_LoaderSlim::ResetGroupSettings()
{
    m_SGPerfType = XoAL2_SounderGroup_PerfType_Random;
    m_SGRandomType = XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle;
    m_SGRandomRepeat = false;
    m_SGMasterProb = 100;
    m_SGSequenceResetOnStop = true;
    m_SGSequenceMultiplay = false;
    m_SGXFadeMin = 0.0f;
    m_SGXFadeMax = 1000.0f;
    m_SGXFadeParamIndex = 0;
    m_SGXFadeSounderUsePitch = true;
    m_SGXFadeSounderPitchBase = 1000.0f;
    // With the levels below, the default envelope has the points (0, 0), (1000, 1), (2000, 1) and
    // (3000, 0): up, level, and down again.
    for (uint32_t i = 0; i < 4; ++i)
        m_SGXFadeSounderEntryPosition[i] = 1000 * i;
    const float levels[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    std::memcpy(m_SGXFadeSounderEntryAttenuation, levels, sizeof(levels));
    m_SGXFadeSounderEntryReadIndex = 0;
    m_SGIndexType = XoAL2_SounderGroup_PerfInfo_IndexType_Index;
    m_SGIndexParamIndex = 0;
    // Until the new group gets its first sounder, a delay or envelope has no entry to go to.
    m_SounderGroupsLastNoiseEntry = nullptr;
}

void XoAL2_LoaderSlim::ResetRandomisation()
{
    for (uint32_t kind = 0; kind < XoAL2_Sounder_RandomParamType_MAX; ++kind) {
        m_RandomMin[kind] = m_RandomMax[kind] = 0.0f;
        m_RandomEnable[kind] = false;
    }
    // Values that come before a valid type go to kind 0.
    m_RandomKind = 0;
}

uint32_t XoAL2_LoaderSlim::OnElementOpen(const char* name)
{
    if (const uint32_t result = XoAL1_LoaderSlim::OnElementOpen(name); result != 0)
        return result;
    if (std::strcmp(name, "sounder") == 0) {
        // Deeper down a sounder names an existing one; it makes nothing.
        if (GetStackElementName(-1) == nullptr) {
            XoOutput("sounder not in xo_level2\n");
        } else if (ParentIs("xo_level2")) {
            // Only a sounder directly under xo_level2 is a new object. It starts with hash 0 and
            // gets its name from the nested id element.
            m_Sounder = NewInHeap<XoAL2_Sounder>(0u, m_AudioManager);
            ResetRandomisation();
        }
    } else if (std::strcmp(name, "sounder_group") == 0) {
        m_SounderGroup = NewInHeap<XoAL2_SounderGroup>(0u, m_AudioManager);
        ResetGroupSettings();
    } else if (std::strcmp(name, "soundinfo") == 0) {
        // As with sounders, a sound info deeper down only names an existing one; AppendSoundInfo
        // deals with it.
        if (ParentIs("xo_level2"))
            m_SoundInfo = NewInHeap<XoAL2_SoundInfo>(0u);
    } else if (std::strcmp(name, "soundinfo_group") == 0) {
        m_SoundInfoGroup = NewInHeap<XoAL2_SoundInfoGroup>(0u);
        ResetGroupSettings();
    } else if (std::strcmp(name, "audio_group") == 0) {
        m_AudioGroup = NewInHeap<XoAL2_AudioGroup>(0u, m_AudioManager);
    } else if (std::strcmp(name, "spot") == 0) {
        // With no list to put it in, the spot stays null and its attributes are passed over.
        m_Spot = m_SpotManager != nullptr ? NewInHeap<XoAL2_Spot>(static_cast<const char*>(nullptr)) : nullptr;
    } else if (std::strcmp(name, "enginesim") == 0) {
        m_EngineSim = m_EngineSimConfig != nullptr ? XoAL0_NewArray<ConfigManager::Entry>(1, XoAllocationPool_A, 4)
                                                   : nullptr;
        if (m_EngineSim != nullptr) {
            // Starts from the default configuration, so that whatever the file leaves out keeps
            // its default value. The gear count is the exception: it starts at 0 because it goes
            // up as gear elements close.
            m_EngineSim->config = *XoAL2_EngineSim::getDefaultConfig();
            m_EngineSim->config.gearCount = 0;
        }
    }
    return 0;
}

uint32_t XoAL2_LoaderSlim::OnAttributeValue(const char* value)
{
    if (const uint32_t result = XoAL1_LoaderSlim::OnAttributeValue(value); result != 0)
        return result;
    // Tried in a fixed order, and only the first open object gets the value. The result of
    // Dispatch is not used, so an attribute without a row is simply skipped.
    if (PlayingObject() != nullptr || InfoObject() != nullptr)
        Dispatch(kObjectProperties, value);
    else if (m_AudioGroup != nullptr)
        Dispatch(kAudioGroupProperties, value);
    else if (m_Spot != nullptr)
        ParseSpot(value);
    else if (m_EngineSim != nullptr)
        ParseEngineSim(value);
    return 0;
}

// The first row that fits wins. The name of a sounder inside a sounder_list reaches AppendSounder,
// while the same attribute on a sounder under xo_level2 matches no row, because the parent
// differs.
bool XoAL2_LoaderSlim::Dispatch(const Property* properties, const char* value)
{
    for (const Property* p = properties; p->element != nullptr; ++p) {
        if (CheckElement(p->element) && (p->attribute == nullptr || CheckAttrib(p->attribute)) &&
            (p->parent == nullptr || ParentIs(p->parent))) {
            (this->*p->apply)(value);
            return true;
        }
    }
    return false;
}

uint32_t XoAL2_LoaderSlim::OnElementClose(const char* name)
{
    if (const uint32_t result = XoAL1_LoaderSlim::OnElementClose(name); result != 0)
        return result;
    // The tests below ask the base class for the current element instead of comparing `name`, so
    // they rely on its close handler leaving the closing element current.
    XoAL1_AudioManager& manager = *m_AudioManager;
    if (CheckElement("sounder")) {
        // A nested sounder closes as well, but its parent is not xo_level2, so the open object is
        // left alone.
        if (ParentIs("xo_level2") && m_Sounder != nullptr) {
            // From here the manager has the sounder, and a group further down the file can look it
            // up by name. Clearing the pointer ends its time as the target of attributes.
            manager.AddUpdateItem(m_Sounder);
            m_Sounder = nullptr;
        }
    } else if (CheckElement("sounder_group")) {
        if (m_SounderGroup != nullptr)
            manager.AddUpdateItem(m_SounderGroup);
        m_SounderGroup = nullptr;
        m_SounderGroupsLastNoiseEntry = nullptr;
    } else if (CheckElement("soundinfo")) {
        if (ParentIs("xo_level2") && m_SoundInfo != nullptr) {
            manager.AddSoundInfo(m_SoundInfo);
            m_SoundInfo = nullptr;
        }
    } else if (CheckElement("soundinfo_group")) {
        if (m_SoundInfoGroup != nullptr)
            manager.AddSoundInfo(m_SoundInfoGroup);
        m_SoundInfoGroup = nullptr;
    } else if (CheckElement("audio_group")) {
        if (m_AudioGroup != nullptr)
            manager.AddUpdateItem(m_AudioGroup);
        m_AudioGroup = nullptr;
    } else if (CheckElement("perf_type")) {
        // The kind and its settings arrive as separate attributes, so they are applied together
        // once the element is complete.
        ApplyPerfType();
    } else if (CheckElement("xfade_entry")) {
        // A fifth point overwrites the fourth.
        if (m_SGXFadeSounderEntryReadIndex < 3)
            ++m_SGXFadeSounderEntryReadIndex;
    } else if (CheckElement("xfade")) {
        ApplyXFade();
    } else if (CheckElement("randomisation")) {
        ApplyRandomisation();
    } else if (CheckElement("position_offset")) {
        // Waits for the close so that x, y and z may come in any order and reach the group in one
        // call.
        if (m_AudioGroup != nullptr)
            m_AudioGroup->SetPosition(m_PositionName, m_PositionOffset);
    } else if (CheckElement("spot")) {
        // A spot is created only when there is a spot manager, so that pointer needs no test of
        // its own here; the same goes for the engine list further down.
        if (m_Spot != nullptr)
            m_SpotManager->AddSpot(m_Spot);
        m_Spot = nullptr;
    } else if (CheckElement("gear")) {
        if (m_EngineSim != nullptr) {
            // Counting at the close makes gearCount the index of the gear being read: the first
            // gear fills gears[0] while the count is 0, and the count becomes 1 when it closes.
            if (m_EngineSim->config.gearCount < XoAL2_EngineSim::kMaxGears)
                ++m_EngineSim->config.gearCount;
            else
                XoOutput("LoaderSlim: Gear limit reached while loading enginesim!");
        }
    } else if (CheckElement("enginesim")) {
        if (m_EngineSim != nullptr)
            m_EngineSimConfig->Add(m_EngineSim);
        m_EngineSim = nullptr;
    }
    return 0;
}

void XoAL2_LoaderSlim::SetObjectName(const char* value)
{
    // One of the two is open, since the table is not consulted otherwise. The cast brings both to
    // their common base.
    XoAL1_Item* object = PlayingObject() != nullptr ? static_cast<XoAL1_Item*>(PlayingObject()) : InfoObject();
    object->SetName(value, true);
}

void XoAL2_LoaderSlim::SetMixGroup(const char* value)
{
    const uint32_t hash = XoAL0_Hash_String(value);
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr) {
        // A playing object needs the group itself, so the group has to exist by now; an unknown
        // name leaves the object's group unchanged. An info only stores the hash and needs no
        // look-up.
        if (XoAL1_Group* group = m_AudioManager->GetGroup(hash); group != nullptr)
            playing->SetGroup(group);
    } else {
        InfoObject()->SetGroupHash(hash);
    }
}

void XoAL2_LoaderSlim::SetChannelGroup(const char* value)
{
    // Sound infos come through the same table but have no such setting here, so for them the value
    // is dropped. The setters below that ask only for the playing object work the same way.
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetChannelGroupHash(XoAL0_Hash_String(value));
}

void XoAL2_LoaderSlim::SetPriority(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetPriority(Xo_atoi(value));
}

void XoAL2_LoaderSlim::EnableTimer(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->EnableTimer(Flag(value));
}

void XoAL2_LoaderSlim::SetTimerInterval(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetTimerInterval(static_cast<uint32_t>(Xo_atoi(value)));
}

void XoAL2_LoaderSlim::SetVolume(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetBaseVolume(static_cast<uint16_t>(Xo_atoi(value)));
}

void XoAL2_LoaderSlim::SetFrequencyOffset(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetBaseFrequencyOffset(static_cast<float>(Xo_atof(value)));
}

void XoAL2_LoaderSlim::SetPan(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetPan(static_cast<float>(Xo_atof(value)));
}

// The components are collected and sent with z, so z has to be the last attribute. An x or y that
// follows it is not sent until another z is read.
void XoAL2_LoaderSlim::SetPositionComponent(const char* value)
{
    const auto component = static_cast<float>(Xo_atof(value));
    if (CheckAttrib("x")) {
        m_Position.x = component;
    } else if (CheckAttrib("y")) {
        m_Position.y = component;
    } else if (CheckAttrib("z")) {
        m_Position.z = component;
        if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
            playing->SetPosition(m_Position, {});
    }
}

void XoAL2_LoaderSlim::SetMinMax(const char* value)
{
    const auto distance = static_cast<float>(Xo_atof(value));
    if (CheckAttrib("min")) {
        m_MinDistance = distance;
    } else if (CheckAttrib("max")) {
        // Both distances go together when max is read, so min has to come first in the element.
        if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
            playing->SetMinMaxDistance(m_MinDistance, distance);
    }
}

void XoAL2_LoaderSlim::SetChannelType(const char* value)
{
    const int32_t type = Lookup(kChannelTypes, value, true);
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr && type >= 0)
        playing->SetType(static_cast<XoAL1_ChannelType>(type));
}

void XoAL2_LoaderSlim::SetLoop(const char* value)
{
    if (XoAL2_Noise* playing = PlayingObject(); playing != nullptr)
        playing->SetLoop(Flag(value));
}

// The index has to come before the value it applies to. Index 3 writes slot 2; a negative index is
// turned into 0, and the value is then dropped.
void XoAL2_LoaderSlim::SetParameter(const char* value)
{
    if (CheckAttrib("index")) {
        const int32_t index = Xo_atoi(value);
        m_ParameterIndex = index > 0 ? static_cast<uint32_t>(index) : 0;
    } else if (CheckAttrib("value")) {
        // Indices count from 1 in the file; 0 names no slot.
        XoAL2_Noise* playing = PlayingObject();
        if (playing != nullptr && m_ParameterIndex != 0)
            playing->SetParameter(m_ParameterIndex - 1, static_cast<float>(Xo_atof(value)));
    }
}

// The type picks the slot that the attributes after it write to, so it has to come first. An
// unknown type leaves the slot chosen before it in place. Nothing reaches the sounder until
// ApplyRandomisation.
void XoAL2_LoaderSlim::SetRandomisation(const char* value)
{
    if (m_Sounder == nullptr)
        return;
    if (CheckAttrib("type")) {
        if (const int32_t kind = Lookup(kRandomKinds, value, true); kind >= 0)
            m_RandomKind = static_cast<uint32_t>(kind);
    } else if (CheckAttrib("enabled")) {
        m_RandomEnable[m_RandomKind] = Flag(value);
    } else if (CheckAttrib("min")) {
        m_RandomMin[m_RandomKind] = static_cast<float>(Xo_atof(value));
    } else if (CheckAttrib("max")) {
        m_RandomMax[m_RandomKind] = static_cast<float>(Xo_atof(value));
    }
}

void XoAL2_LoaderSlim::NoteMissing(const char* kind, const char* name, const char* loss)
{
    // Only the first missing name is kept; the ones after it do not overwrite it. The name takes
    // up at most 48 characters of the message.
    if (m_MissingName[0] == '\0')
        std::snprintf(m_MissingName, sizeof m_MissingName, "names the %s \"%.48s\", which is not there: %s", kind,
                      name, loss);
}

void XoAL2_LoaderSlim::SetSourceData(const char* value)
{
    const uint32_t hash = XoAL0_Hash_String(value);
    // A sounder is given the sample itself, which must therefore be known by now. An info keeps
    // only the hash, so a sample still unknown is not noted. With a sounder group open, neither
    // branch applies and the value is ignored.
    if (m_Sounder != nullptr) {
        if (XoAL1_ChannelData* data = m_AudioManager->GetChannelDataItem(hash); data != nullptr)
            m_Sounder->SetDataPointer(data);
        else
            NoteMissing("sample", value, "the sounder that plays it is silent");
    } else if (XoAL2_SoundInfo* info = InfoObject(); info != nullptr) {
        info->SetDataHash(hash);
    }
}

void XoAL2_LoaderSlim::SetPerfType(const char* value)
{
    // Read against the kind pending now: "value" comes first.
    if (CheckAttrib("value")) {
        if (const int32_t kind = Lookup(kPerfTypes, value, false); kind >= 0)
            m_SGPerfType = static_cast<XoAL2_SounderGroup_PerfType>(kind);
        return;
    }
    // The same attribute can mean different things: param_index sets the crossfade's parameter
    // after XFADE and the index parameter after INDEX. Attributes that do not belong to the
    // pending kind are ignored.
    switch (m_SGPerfType) {
    case XoAL2_SounderGroup_PerfType_Random:
        if (CheckAttrib("type")) {
            if (std::strcmp(value, "shuffle") == 0)
                m_SGRandomType = XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle;
            else if (std::strcmp(value, "pure") == 0)
                m_SGRandomType = XoAL2_SounderGroup_PerfInfo_Random_Type_PureRandom;
        } else if (CheckAttrib("norepeat")) {
            m_SGRandomRepeat = Flag(value);
        } else if (CheckAttrib("probability")) {
            m_SGMasterProb = static_cast<uint8_t>(Xo_atoi(value));
        }
        break;
    case XoAL2_SounderGroup_PerfType_Sequence:
        if (CheckAttrib("resetonstop"))
            m_SGSequenceResetOnStop = Flag(value);
        else if (CheckAttrib("multiplay"))
            m_SGSequenceMultiplay = Flag(value);
        break;
    case XoAL2_SounderGroup_PerfType_XFade:
        if (CheckAttrib("min")) {
            m_SGXFadeMin = static_cast<float>(Xo_atof(value));
        } else if (CheckAttrib("max")) {
            m_SGXFadeMax = static_cast<float>(Xo_atof(value));
        } else if (CheckAttrib("param_index")) {
            const int32_t index = Xo_atoi(value);
            // Counted from 0 here, unlike the index of a parameter element. An index outside the
            // range falls back to 0.
            if (index < 0 || static_cast<uint32_t>(index) >= XoAL2_Noise::kParameterCount) {
                XoOutput("SGXFadeParamIndex Invalid\n");
                m_SGXFadeParamIndex = 0;
            } else {
                m_SGXFadeParamIndex = static_cast<uint32_t>(index);
            }
        }
        break;
    case XoAL2_SounderGroup_PerfType_Index:
        if (CheckAttrib("indextype")) {
            if (std::strcmp(value, "percent") == 0)
                m_SGIndexType = XoAL2_SounderGroup_PerfInfo_IndexType_Percent;
            else if (std::strcmp(value, "index") == 0)
                m_SGIndexType = XoAL2_SounderGroup_PerfInfo_IndexType_Index;
        } else if (CheckAttrib("param_index")) {
            m_SGIndexParamIndex = static_cast<uint32_t>(Xo_atoi(value));
        }
        break;
    default:
        break;
    }
}

void XoAL2_LoaderSlim::ApplyPerfType()
{
    if (XoAL2_SounderGroup* group = OpenSounderGroup(); group != nullptr) {
        // The kind is set before the details are written, since these share a union and only the
        // member for that kind may be filled. If the group refuses the kind, its details are left
        // alone.
        if (group->SetPlaybackType(m_SGPerfType) != 0)
            return;
        XoAL2_SounderGroup_PerfInfo_Union& info = group->GetPerfInfo();
        switch (m_SGPerfType) {
        case XoAL2_SounderGroup_PerfType_Index:
            info.index = {m_SGIndexType, m_SGIndexParamIndex};
            break;
        case XoAL2_SounderGroup_PerfType_Random:
            info.random.m_Type = m_SGRandomType;
            info.random.m_NoRepeat = m_SGRandomRepeat;
            info.random.m_MasterProbability = m_SGMasterProb;
            break;
        case XoAL2_SounderGroup_PerfType_Sequence:
            info.sequence.m_ResetIndexOnStop = m_SGSequenceResetOnStop;
            info.sequence.m_bMultiplay = m_SGSequenceMultiplay;
            break;
        case XoAL2_SounderGroup_PerfType_XFade:
            info.xfade = {m_SGXFadeMin, m_SGXFadeMax, m_SGXFadeParamIndex};
            break;
        default:
            break;
        }
    } else if (XoAL2_SoundInfoGroup* infoGroup = OpenSoundInfoGroup(); infoGroup != nullptr) {
        // An info group takes only the index and random kinds; others leave it unchanged. The
        // second argument carries norepeat and only for shuffle: shuffle with norepeat set passes
        // 1, and pure random passes 0.
        if (m_SGPerfType == XoAL2_SounderGroup_PerfType_Index)
            infoGroup->SetPerfType(m_SGIndexType == XoAL2_SounderGroup_PerfInfo_IndexType_Percent
                                       ? XoAL2_SoundInfoGroup_PerfInfo_IndexType_Percent
                                       : XoAL2_SoundInfoGroup_PerfInfo_IndexType_Index,
                                   0);
        else if (m_SGPerfType == XoAL2_SounderGroup_PerfType_Random)
            infoGroup->SetPerfType(m_SGRandomType == XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle
                                       ? XoAL2_SoundInfoGroup_PerfInfo_RandomType_Shuffle
                                       : XoAL2_SoundInfoGroup_PerfInfo_RandomType_Pure,
                                   m_SGRandomType == XoAL2_SounderGroup_PerfInfo_Random_Type_Shuffle
                                       ? (m_SGRandomRepeat ? 1 : 0)
                                       : 0);
    }
}

void XoAL2_LoaderSlim::AppendSounder(const char* value)
{
    XoAL2_SounderGroup* group = OpenSounderGroup();
    if (group == nullptr)
        return;
    XoAL1_PlaybackItem* item = m_AudioManager->GetUpdateItem(XoAL0_Hash_String(value));
    // An item that exists but is not a noise counts as missing too.
    XoAL2_Noise* noise = item != nullptr ? item->AsNoise() : nullptr;
    if (noise == nullptr)
        NoteMissing("sounder", value, "its group plays without it");
    // Set only when the noise really went in. Otherwise a delay or envelope that follows would be
    // written to the entry before it, because GetLastNoisePerfInfo works on the group's last one.
    m_SounderGroupsLastNoiseEntry =
        noise != nullptr && group->AddNoise(noise, XoAL2_SounderGroup::kAddAtBack) == 0 ? noise : nullptr;
}

void XoAL2_LoaderSlim::SetEntryDelay(const char* value)
{
    XoAL2_SounderGroup* group = OpenSounderGroup();
    if (group == nullptr || m_SounderGroupsLastNoiseEntry == nullptr)
        return;
    // The entry's first number: a delay group's delay, a random group's weight.
    group->GetLastNoisePerfInfo()->delay.m_DelayValue = static_cast<uint32_t>(Xo_atoi(value));
}

void XoAL2_LoaderSlim::SetXFade(const char* value)
{
    // The attributes of xfade are read before the entries nested in it, so starting again at point
    // 0 here loses none of its points.
    m_SGXFadeSounderEntryReadIndex = 0;
    if (CheckAttrib("use_pitch"))
        m_SGXFadeSounderUsePitch = Flag(value);
    else if (CheckAttrib("pitch_base"))
        m_SGXFadeSounderPitchBase = static_cast<float>(Xo_atof(value));
}

void XoAL2_LoaderSlim::SetXFadeEntry(const char* value)
{
    // The index counts the entries closed so far: the attributes of the second xfade_entry go to
    // slot 1. It stays within 0 to 3, the four points of an envelope.
    const uint32_t point = m_SGXFadeSounderEntryReadIndex;
    if (CheckAttrib("position"))
        m_SGXFadeSounderEntryPosition[point] = static_cast<uint32_t>(Xo_atoi(value));
    else if (CheckAttrib("attenuation"))
        m_SGXFadeSounderEntryAttenuation[point] = static_cast<float>(Xo_atof(value));
}

// Copies the pending envelope to the sounder added last, so xfade has to follow the sounder it is
// meant for. The pending values are not reset afterwards: what one envelope leaves out is taken
// from the one before it in the same group.
void XoAL2_LoaderSlim::ApplyXFade()
{
    XoAL2_SounderGroup* group = OpenSounderGroup();
    if (group == nullptr || m_SounderGroupsLastNoiseEntry == nullptr)
        return;
    XoAL2_SoundGroup_NoisePerfInfo_XFade& envelope = group->GetLastNoisePerfInfo()->xfade;
    envelope.m_UsePitch = m_SGXFadeSounderUsePitch;
    envelope.m_BasePitchValue = m_SGXFadeSounderPitchBase;
    for (uint32_t i = 0; i < 4; ++i) {
        envelope.m_Attenuation[i] = m_SGXFadeSounderEntryAttenuation[i];
        envelope.m_Position[i] = static_cast<float>(m_SGXFadeSounderEntryPosition[i]);
    }
}

// Sends the ranges of all four kinds, enabled or not; the mask at the end carries which ones are
// enabled. Attenuation is a 16-bit level and goes through ToLevel, while the others stay floats.
void XoAL2_LoaderSlim::ApplyRandomisation()
{
    if (m_Sounder == nullptr)
        return;
    m_Sounder->SetRandomAttenuation(ToLevel(m_RandomMin[XoAL2_Sounder_RandomParamType_Attenuation]),
                                    ToLevel(m_RandomMax[XoAL2_Sounder_RandomParamType_Attenuation]));
    m_Sounder->SetRandomDelay(m_RandomMin[XoAL2_Sounder_RandomParamType_Delay],
                              m_RandomMax[XoAL2_Sounder_RandomParamType_Delay]);
    m_Sounder->SetRandomPan(m_RandomMin[XoAL2_Sounder_RandomParamType_Pan],
                            m_RandomMax[XoAL2_Sounder_RandomParamType_Pan]);
    m_Sounder->SetRandomFrequencyOffset(m_RandomMin[XoAL2_Sounder_RandomParamType_FrequencyOffset],
                                        m_RandomMax[XoAL2_Sounder_RandomParamType_FrequencyOffset]);
    uint32_t mask = 0;
    // One bit for each kind, at the place of its enum value: with kinds 0 and 2 enabled the mask
    // is 1 + 4 = 5.
    for (uint32_t kind = 0; kind < XoAL2_Sounder_RandomParamType_MAX; ++kind)
        mask |= m_RandomEnable[kind] ? 1u << kind : 0u;
    m_Sounder->SetRandomMask(mask);
}

void XoAL2_LoaderSlim::AppendSoundInfo(const char* value)
{
    if (XoAL2_SoundInfoGroup* group = OpenSoundInfoGroup(); group != nullptr)
        group->SetDataHash(XoAL0_Hash_String(value));
}

void XoAL2_LoaderSlim::SetAudioGroupName(const char* value) { m_AudioGroup->SetHash(XoAL0_Hash_String(value)); }

void XoAL2_LoaderSlim::AddGroupPosition(const char* value)
{
    // Remembered because the offset and sound elements that follow do not name their position. The
    // position starts at offset zero until a position_offset closes.
    m_PositionName = XoAL0_Hash_String(value);
    m_AudioGroup->AddPosition(m_PositionName, {});
}

void XoAL2_LoaderSlim::SetPositionOffset(const char* value)
{
    const auto component = static_cast<float>(Xo_atof(value));
    if (CheckAttrib("x"))
        m_PositionOffset.x = component;
    else if (CheckAttrib("y"))
        m_PositionOffset.y = component;
    else if (CheckAttrib("z"))
        m_PositionOffset.z = component;
}

void XoAL2_LoaderSlim::AddPositionSound(const char* value)
{
    XoAL1_PlaybackItem* item = m_AudioManager->GetUpdateItem(XoAL0_Hash_String(value));
    // Only sounders and sounder groups may sound at a position. A missing item gets type 0 and is
    // noted like an item of another type.
    const uint32_t type = item != nullptr ? item->GetItemTypeHash() : 0;
    if (type == Hash_XoAL2_Sounder || type == Hash_XoAL2_SounderGroup)
        m_AudioGroup->AddNoise(item->AsNoise(), m_PositionName);
    else
        NoteMissing("sounder", value, "its audio group's position plays without it");
}

// Writes each attribute straight to the spot, with nothing left to apply at the close.
void XoAL2_LoaderSlim::ParseSpot(const char* value)
{
    XoAL2_Spot& spot = *m_Spot;
    // Converted up front for every attribute; the branches that need text or a whole number do not
    // use it.
    const auto number = static_cast<float>(Xo_atof(value));
    if (CheckElementAttrib("id", "name")) {
        spot.SetName(value);
    } else if (CheckElementAttrib("group", "name")) {
        spot.SetGroupHash(XoAL0_Hash_String(value));
    } else if (CheckElementAttrib("volume", "value")) {
        spot.SetVolume(static_cast<uint16_t>(Xo_atoi(value)));
    } else if (CheckElementAttrib("freqoffset", "value")) {
        spot.SetFrequencyOffset(number);
    } else if (CheckElement("position")) {
        // Reads the position back and replaces one component, so x, y and z may come in any order,
        // unlike those of a playing object. The min and max distances below are handled the same
        // way.
        XoVector3 position = spot.GetPosition();
        if (CheckAttrib("x"))
            position.x = number;
        else if (CheckAttrib("y"))
            position.y = number;
        else if (CheckAttrib("z"))
            position.z = number;
        spot.SetPosition(position);
    } else if (CheckElementAttrib("minmax", "min")) {
        spot.SetMinMaxDistance(number, spot.GetMaxDistance());
    } else if (CheckElementAttrib("minmax", "max")) {
        spot.SetMinMaxDistance(spot.GetMinDistance(), number);
    } else if (CheckElementAttrib("type", "value")) {
        if (const int32_t type = Lookup(kChannelTypes, value, true); type >= 0)
            spot.SetType(static_cast<XoAL1_ChannelType>(type));
    } else if (CheckElementAttrib("event", "name")) {
        // Stored even when no such event is known; the missing name is only noted, and the spot is
        // still added.
        spot.SetEventHash(XoAL0_Hash_String(value));
        if (m_AudioManager->GetUpdateItem(XoAL0_Hash_String(value)) == nullptr)
            NoteMissing("event", value, "the spot that plays it is silent");
    }
}

void XoAL2_LoaderSlim::ParseEngineSim(const char* value)
{
    XoAL2_EngineSim::Config& config = m_EngineSim->config;
    const auto number = static_cast<float>(Xo_atof(value));
    if (CheckElementAttrib("enginesim", "name")) {
        // The name is put in upper case before it is stored and hashed, so "turbo" and "Turbo"
        // give the same hash. A look-up by hash has to use the upper-case name.
        char upper[kTextLength];
        Xo_strcpy(upper, value);
        Xo_strupr(upper);
        Xo_strcpy(m_EngineSim->name, upper);
        m_EngineSim->hash = XoAL0_Hash_String(upper);
    } else if (CheckElement("rpm")) {
        if (CheckAttrib("min"))
            config.rpmMin = number;
        else if (CheckAttrib("max"))
            config.rpmMax = number;
    } else if (CheckElement("gear")) {
        // Attributes past the eighth gear have nowhere to go.
        if (config.gearCount >= XoAL2_EngineSim::kMaxGears)
            return;
        // The count has not gone up for this gear yet, so it is the index of the slot to fill.
        XoAL2_EngineSim::Gear& gear = config.gears[config.gearCount];
        if (CheckAttrib("min"))
            gear.speedMin = number;
        else if (CheckAttrib("max"))
            gear.speedMax = number;
        else if (CheckAttrib("offset"))
            gear.offset = number;
        else if (CheckAttrib("slope"))
            gear.slope = number;
    } else if (CheckElement("game")) {
        if (CheckAttrib("accel_rate"))
            config.gameAccelRate = number;
        else if (CheckAttrib("speed_scale"))
            config.gameSpeedScale = number;
    }
}
