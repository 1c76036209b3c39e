// The remotes' speakers: a state machine stepped every frame switches each
// speaker on, starts it muted, and unmutes it while channels play on it; an
// alarm feeds every playing speaker from the mixer's remote outputs.
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al1/XoAL1_AudioManager_Wii.h"
#include "platform/audio/AX.h"
#include "platform/controllers/WPADSpeaker.h"
#include "platform/os/OSInterrupt.h"

// These are static because the alarm handler and the channel counting run without a manager
// object.
bool XoAL1_AudioManager_Wii::m_EnableWiiMotes = true;
WiiMoteSpeakerInfo XoAL1_AudioManager_Wii::m_WiimoteSpeaker[kRemotes] = {};
uint32_t XoAL1_AudioManager_Wii::m_WiiMoteActiveChannelCount[kRemotes] = {};

namespace {

constexpr uint32_t kNoRemote = 0xFFFFFFFFu;

// A refused command leaves the speaker's status as it was, so UpdateSpeakers tries it again next
// frame.
bool Accepted(int32_t remote, uint32_t command) { return WPADControlSpeaker(remote, command, nullptr) == 0; }

} // namespace

uint32_t XoAL1_AudioManager_Wii::EnableWiiMoteSpeakers(bool enable)
{
    if (m_EnableWiiMotes == enable)
        return 0;
    for (WiiMoteSpeakerInfo& speaker : m_WiimoteSpeaker) {
        // Starting from DISCONNECTED makes UpdateSpeakers go through the whole switch-on sequence
        // again.
        if (enable && speaker.m_status != WMSI_STATUS_DISCONNECTED)
            speaker.m_status = WMSI_STATUS_DISCONNECTED; // each connects afresh
        else if (!enable && speaker.m_status != WMSI_STATUS_OFF)
            speaker.m_status = WMSI_STATUS_OFF_REQ;
    }
    m_EnableWiiMotes = enable;
    return 0;
}

uint32_t XoAL1_AudioManager_Wii::AddChannelCount(uint32_t remote)
{
    if (remote == kNoRemote)
        return 0;
    if (remote >= kRemotes)
        return 1;
    // Only the step from 0 to 1 changes the status; a second channel on the same remote just
    // raises the count to 2.
    if (m_WiiMoteActiveChannelCount[remote] == 0)
        m_WiimoteSpeaker[remote].m_status = WMSI_STATUS_ON_REQ;
    ++m_WiiMoteActiveChannelCount[remote];
    return 0;
}

uint32_t XoAL1_AudioManager_Wii::DecrementChannelCount(uint32_t remote)
{
    if (remote == kNoRemote)
        return 0;
    // A count of 0 is refused, since the unsigned count would wrap round to 0xFFFFFFFF. Each
    // successful AddChannelCount therefore needs one matching call here.
    if (remote >= kRemotes || m_WiiMoteActiveChannelCount[remote] == 0)
        return 1;
    if (--m_WiiMoteActiveChannelCount[remote] == 0)
        m_WiimoteSpeaker[remote].m_status = WMSI_STATUS_OFF_REQ;
    return 0;
}

// Moves each speaker by at most one state per call. Connecting goes DISCONNECTED, ENABLING, MUTE,
// OFF; a sound then takes it through ON_REQ to PLAY, and the last one's end through OFF_REQ back
// to OFF.
void XoAL1_AudioManager_Wii::UpdateSpeakers()
{
    for (uint32_t r = 0; r < kRemotes; ++r) {
        WiiMoteSpeakerInfo& s = m_WiimoteSpeaker[r];
        const auto remote = static_cast<int32_t>(r);
        switch (s.m_status) {
        case WMSI_STATUS_DISCONNECTED:
            if (XoMoteActive(remote) && Accepted(remote, WPAD_SPEAKER_ON)) {
                s.m_muteRequiredFlag = true;
                s.m_startFlag = false;
                s.m_status = WMSI_STATUS_ENABLING;
            }
            break;
        case WMSI_STATUS_ENABLING:
            // Switching on takes time and no callback was given, so the state is polled, and PLAY
            // is sent only once the speaker reports that it is enabled.
            if (WPADIsSpeakerEnabled(remote) && Accepted(remote, WPAD_SPEAKER_PLAY)) {
                // A new stream begins, so the next block must start the encoder afresh.
                s.m_startFlag = true;
                s.m_status = WMSI_STATUS_MUTE;
            }
            break;
        // Both end in OFF, which means muted and not switched off: a later ON_REQ needs only the
        // unmute command.
        case WMSI_STATUS_MUTE:
        case WMSI_STATUS_OFF_REQ:
            if (Accepted(remote, WPAD_SPEAKER_MUTE))
                s.m_status = WMSI_STATUS_OFF;
            break;
        case WMSI_STATUS_ON_REQ:
            if (WPADIsSpeakerEnabled(remote) && Accepted(remote, WPAD_SPEAKER_UNMUTE)) {
                s.m_timeOut = 0;
                s.m_status = WMSI_STATUS_PLAY;
            }
            break;
        case WMSI_STATUS_OFF:
        case WMSI_STATUS_PLAY:
            // A remote that has gone must go through the full sequence when it returns.
            if (!XoMoteActive(remote))
                s.m_status = WMSI_STATUS_DISCONNECTED;
            break;
        default:
            break;
        }
    }
}

// Runs from the alarm, apart from the frame update, and handles at most one block per call.
void XoAL1_AudioManager_Wii::UpdateWiimoteSpeaker(OSAlarm* /*alarm*/, OSContext* /*context*/)
{
    // With less than a whole block ready nothing is consumed, and the samples wait for a later
    // alarm.
    if (!m_EnableWiiMotes || AXRmtGetSamplesLeft() < kSpeakerBlock)
        return;
    // Each block goes past every remote; only a playing speaker takes its samples.
    for (uint32_t r = 0; r < kRemotes; ++r) {
        WiiMoteSpeakerInfo& s = m_WiimoteSpeaker[r];
        if (s.m_status != WMSI_STATUS_PLAY)
            continue;
        AXRmtGetSamples(r, s.m_buffer, kSpeakerBlock);
        // Interrupts stay off from the readiness check to the send, so that nothing can come
        // between them; each path must reach the restore below.
        const bool enabled = OSDisableInterrupts();
        const auto remote = static_cast<int32_t>(r);
        // When the remote cannot take data its block is dropped, but the start flag and encoder
        // state stay as they are for the next one.
        if (WPADCanSendStreamData(remote)) {
            // Four bits per sample: 40 samples fill 20 bytes.
            uint8_t encoded[kSpeakerBlock / 2];
            const uint32_t flag = s.m_startFlag ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
            s.m_startFlag = false;
            const int32_t nibbles = WENCGetEncodeData(&s.m_encInfo, flag, s.m_buffer, kSpeakerBlock, encoded);
            // Rounds up to whole bytes, so an odd last nibble is still sent: 40 nibbles give 20
            // bytes, 39 also give 20.
            WPADSendStreamData(remote, encoded, static_cast<uint32_t>((nibbles + 1) / 2));
        }
        OSRestoreInterrupts(enabled);
    }
    // Advanced once, after the loop, so that the remotes all read the same stretch of time; inside
    // the loop each would skip the next one's samples.
    AXRmtAdvancePtr(kSpeakerBlock);
}
