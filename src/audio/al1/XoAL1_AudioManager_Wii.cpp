/*
 * Runs the console side of sound: Init starts the mixer, the alarm that feeds the remotes'
 * speakers and the reverb. Each Update first builds the view matrix from the listener, then runs
 * the base update, and after that passes on a compressor change and steps the speakers.
 * CalculateLRFRAndDistance reads the same matrix, so its answers follow the listener as of the
 * last Update. ShowDebug prints the status of streamers and channels as a text table.
 */
#include "audio/al1/XoAL1_AudioManager_Wii.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Misc.h"
#include "audio/al0/XoAL0_Output.h"
#include "audio/al1/XoAL1_Channel.h"
#include "audio/al1/XoAL1_Reverb_Wii.h"
#include "audio/al1/XoAL1_Streamer.h"
#include "platform/audio/AI.h"
#include "platform/audio/AX.h"

namespace {

// With kSpeakerBlock samples per alarm this makes 40 / 0.006666667 s, or 6000 samples a second for
// each speaker.
constexpr OSTime kSpeakerPeriodNs = 6666667;
constexpr uint32_t kDebugColumns = 48;

// One letter per status for the debug table; a space prints nothing.
constexpr char kStreamerLetters[] = "-aOsS opPrd ";
constexpr char kChannelLetters[] = "-aOtSoP";
// ShowDebug indexes these strings by status, so each needs exactly one letter per value up to the
// last one it accepts; the - 1 leaves out the terminating zero.
static_assert(sizeof(kStreamerLetters) - 1 == XoAL1_StreamerStatus_Releasing + 1);
static_assert(sizeof(kChannelLetters) - 1 == XoAL1_ChannelStatus_Paused + 1);

} // namespace

XoAL1_AudioManager_Wii::XoAL1_AudioManager_Wii(const char* name) : XoAL1_AudioManager(name) {}

// The set alarm refers to a member of this object, so it must be cancelled before that memory
// goes.
XoAL1_AudioManager_Wii::~XoAL1_AudioManager_Wii() { OSCancelAlarm(&m_osAlarm); }

uint32_t XoAL1_AudioManager_Wii::Init(const XoAL1_AudioManager_Init* init)
{
    XoAL1_AudioManager::Init(init);
    AIInit(nullptr);
    AXInit();
    AXSetMode(AX_MODE_DPL2);
    AXGetMaxVoices();
    // The speaker tables are static and outlast a manager, so what an earlier one left is wiped;
    // status 0 is disconnected.
    for (uint32_t r = 0; r < kRemotes; ++r) {
        m_WiimoteSpeaker[r] = WiiMoteSpeakerInfo{};
        m_WiiMoteActiveChannelCount[r] = 0;
    }
    OSCancelAlarm(&m_osAlarm); // a second Init must not unlink a set alarm by clearing it
    OSCreateAlarm(&m_osAlarm);
    OSSetPeriodicAlarm(&m_osAlarm, OSGetTime(), OSNanosecondsToTicks(kSpeakerPeriodNs), UpdateWiimoteSpeaker);
    m_EnableWiiMotes = true;
    // Both flags match the call below, so Update leaves the mixer alone until SetUseCompressor
    // changes the first one.
    m_UseCompressor = m_LastUseCompressor = true;
    AXSetCompressor(1);
    // Host pointers are wider than the console's: never below the object's alignment.
    delete m_Reverb;
    auto* reverb = new (1, XoAllocationPool_A, alignof(XoAL1_Reverb_Wii)) XoAL1_Reverb_Wii;
    if (reverb != nullptr) {
        reverb->InitReverb();
        reverb->SetTargetMasterVolume(0, true, 1.0f);
        reverb->SetTargetMasterVolume(1, true, 0.0f);
    }
    // When the allocation fails this stores null, in place of the pointer deleted above, and Init
    // still returns 0.
    m_Reverb = reverb;
    return 0;
}

// Can be called again: the old flags are deleted first. Returns 1 with m_SystemFlags null when
// memory runs out.
uint32_t XoAL1_AudioManager_Wii::CreateSystemFlags()
{
    delete m_SystemFlags;
    m_SystemFlags = new (1, XoAllocationPool_A, 4) XoAL1_SystemFlags_Wii;
    if (m_SystemFlags == nullptr)
        return 1;
    m_SystemFlags->Reset();
    return 0;
}

uint32_t XoAL1_AudioManager_Wii::Update(uint32_t elapsedMs)
{
    // Built before the base update, so that positions worked out during it use this frame's
    // listener and not the last one's.
    CalculateViewTransform(m_ViewMatrix, m_ListenerPosition, m_ListenerVelocity, m_ListenerTopOrientation,
                           m_ListenerFrontOrientation);
    // A failure here ends the frame early; a compressor change then stays pending, because
    // m_LastUseCompressor still differs.
    if (const uint32_t result = XoAL1_AudioManager::Update(elapsedMs); result != 0)
        return result;
    if (m_UseCompressor != m_LastUseCompressor) {
        AXSetCompressor(m_UseCompressor ? 1 : 0);
        m_LastUseCompressor = m_UseCompressor;
    }
    if (m_EnableWiiMotes)
        UpdateSpeakers();
    return 0;
}

uint32_t XoAL1_AudioManager_Wii::CalculateLRFRAndDistance(const XoVector3& p, float& leftRight, float& frontRear,
                                                          float& distance, float& /*unused*/)
{
    const float* m = m_ViewMatrix;
    const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    distance = Xo_sqrt(x * x + y * y + z * z);
    // Measured without height, so height weakens frontRear but not leftRight: view coordinates
    // (3,12,4) give horizontal 5 and distance 13, hence 0.6 and about 0.31.
    const float horizontal = Xo_sqrt(x * x + z * z);
    if (horizontal == 0.0f) {
        leftRight = 0.0f;
        frontRear = 0.0f;
    } else {
        // Rounding can push a ratio slightly past 1, so both are clamped to the range callers are
        // promised.
        leftRight = Xo_clamp(x / horizontal, -1.0f, 1.0f);
        frontRear = Xo_clamp(z / distance, -1.0f, 1.0f);
    }
    return 0;
}

void XoAL1_AudioManager_Wii::ShowDebug()
{
    char line[8 + 2 * 256];
    XoOutput("-------------------------------------------------------------------------------------------------------\n");
    // Column numbers are printed downwards, tens above units: column 37 shows 3 in the first row
    // and 7 in the second.
    for (const uint32_t unit : {10u, 1u}) {
        size_t length = static_cast<size_t>(std::snprintf(line, sizeof(line), "     |"));
        for (uint32_t c = 0; c < kDebugColumns; ++c) {
            line[length++] = static_cast<char>('0' + c / unit % 10);
            line[length++] = '|';
        }
        line[length] = '\0';
        XoOutput("%s\n", line);
    }
    const auto row = [&line](const char* title, int32_t count, auto letterOf) {
        size_t length = static_cast<size_t>(std::snprintf(line, sizeof(line), "%s |", title));
        // Each pass adds up to two characters, and the 3 also keeps room for the terminating zero;
        // items that do not fit are left out.
        for (int32_t i = 0; i < count && length + 3 < sizeof(line); ++i) {
            const char letter = letterOf(i);
            if (letter != ' ')
                line[length++] = letter;
            line[length++] = '|';
        }
        line[length] = '\0';
        XoOutput("%s\n", line);
    };
    row("STRM", m_Streamers.GetNumItems(), [this](int32_t i) {
        const int32_t status = m_Streamers.get(i)->GetStatus();
        return status >= 0 && status <= XoAL1_StreamerStatus_Releasing ? kStreamerLetters[status] : ' ';
    });
    row("CHAN", m_Channels.GetNumItems(), [this](int32_t i) {
        const int32_t status = m_Channels.get(i)->GetStatus();
        // A status outside the table shows as a star here, while the streamer row leaves its cell
        // blank.
        return status >= 0 && status <= XoAL1_ChannelStatus_Paused ? kChannelLetters[status] : '*';
    });
}
