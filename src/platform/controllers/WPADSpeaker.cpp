/*
 * Keeps on, playing and muted flags and a byte count for each remote channel, and accepts stream
 * data only when the flags allow it. WPADControlSpeaker changes the flags; WPADSendStreamData
 * tests them through WPADCanSendStreamData and adds the length to the count without reading the
 * data. A speaker therefore needs ON first, then PLAY and UNMUTE in either order, before data is
 * accepted.
 */
#include "platform/controllers/WPADSpeaker.h"

#include "platform/controllers/WPAD.h"

namespace {

constexpr int32_t kChannels = 4;

struct Speaker {
    bool on;
    bool playing;
    bool muted;
    uint64_t bytes;
};

Speaker s_speakers[kChannels];

bool Connected(int32_t chan) { return chan >= 0 && chan < kChannels && host_wpad::GetChannel(chan).connected; }

} // namespace

int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADSpeakerCallback callback)
{
    const int32_t result = Connected(chan) ? kWPADOk : kWPADNoController;
    if (result == kWPADOk) {
        Speaker& s = s_speakers[chan];
        switch (command) {
        case WPAD_SPEAKER_OFF:
            s = Speaker{};
            break;
        case WPAD_SPEAKER_ON:
            // The speaker comes on stopped and muted with its count at zero, so a repeated ON also
            // silences one that was playing.
            s = Speaker{true, false, true, 0};
            break;
        case WPAD_SPEAKER_MUTE:
            s.muted = true;
            break;
        case WPAD_SPEAKER_UNMUTE:
            s.muted = false;
            break;
        case WPAD_SPEAKER_PLAY:
            // PLAY before ON has no effect.
            s.playing = s.on;
            break;
        default:
            break;
        }
    }
    // Runs after the state change, so the callback already sees the new flags.
    if (callback != nullptr)
        callback(chan, result);
    return result;
}

bool WPADIsSpeakerEnabled(int32_t chan) { return Connected(chan) && s_speakers[chan].on; }

bool WPADCanSendStreamData(int32_t chan)
{
    return WPADIsSpeakerEnabled(chan) && s_speakers[chan].playing && !s_speakers[chan].muted;
}

int32_t WPADSendStreamData(int32_t chan, const uint8_t* /*data*/, uint32_t length)
{
    if (!WPADCanSendStreamData(chan))
        return kWPADNoController;
    s_speakers[chan].bytes += length;
    return kWPADOk;
}

namespace host_wpad_speaker {

uint64_t BytesSent(int32_t chan) { return chan >= 0 && chan < kChannels ? s_speakers[chan].bytes : 0; }

void Reset()
{
    for (Speaker& s : s_speakers)
        s = Speaker{};
}

} // namespace host_wpad_speaker
