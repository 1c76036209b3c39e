#pragma once

#include <cstdint>

// One driver's sound names: the racer set-up's name, the prefix of its
// vehicle's sound events and the upper-case voice name of its speech and
// commentary lines ("xxx" for a driver who does not speak).
struct sAudioNameMap {
    char szGameName[255];
    char szEventNamePrefix[255];
    char szCommentarySuffix[32];
    int32_t iInstanceID;
};

inline constexpr char kNoSpeechSuffix[] = "xxx";

// Every driver and the traffic cars, searched in order.
extern const sAudioNameMap kAudioNameMap[];
extern const uint32_t kAudioNameMapCount;

// The first record for set-up name `gameName`, or null.
const sAudioNameMap* FindAudioNameMap(const char* gameName);
