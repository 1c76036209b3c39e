#pragma once

#include <cstdint>

// The remotes' speakers. A command is accepted (0) for a connected remote
// and takes effect at once; the speaker plays what is sent while it is on,
// started and not muted. What is sent is counted, not played.

inline constexpr uint32_t WPAD_SPEAKER_OFF = 0;
inline constexpr uint32_t WPAD_SPEAKER_ON = 1;
inline constexpr uint32_t WPAD_SPEAKER_MUTE = 2;
inline constexpr uint32_t WPAD_SPEAKER_UNMUTE = 3;
inline constexpr uint32_t WPAD_SPEAKER_PLAY = 4;

using WPADSpeakerCallback = void (*)(int32_t chan, int32_t result);

// 0 when accepted; kWPADNoController for a remote that is not connected or
// a channel out of range. The callback, when given, runs at once.
int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADSpeakerCallback callback);
bool WPADIsSpeakerEnabled(int32_t chan);
bool WPADCanSendStreamData(int32_t chan);
// Sends `length` encoded bytes; 0 when taken, else kWPADNoController.
int32_t WPADSendStreamData(int32_t chan, const uint8_t* data, uint32_t length);

namespace host_wpad_speaker {

// Bytes each remote has been sent since its speaker last came on.
uint64_t BytesSent(int32_t chan);
// Forgets every speaker's state.
void Reset();

} // namespace host_wpad_speaker
