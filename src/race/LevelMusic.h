#pragma once

class XoAL2_Noise;

// The current track's music: an intro piece for the fly-by, one of five main
// pieces for the race and an ending after the finish, named from the
// track's three-letter music code. Every call does nothing while music is
// switched off (RaceManager::g_bAudioDisableMusic) or the track has none.

// The music code of the current track, or null.
const char* Audio_GetShortTrackName();
// The music code of `trackName` (case-insensitive), or null.
const char* Audio_GetShortTrackName(const char* trackName);
// Looks up the track's three level noises; the main piece drawn from RandGame.
void SetupLevelMusic();
void PlayLevelIntroMusic();
void StopLevelIntroMusic();
void PlayLevelMusic();
void StopLevelMusic();
void PlayLevelEndMusic();
void StopLevelEndMusic();
// The main piece SetupLevelMusic chose; null before or without one.
XoAL2_Noise* GetLevelMainMusic();
// The event names SetupLevelMusic chose ("" before), for the log and tests.
const char* GetLevelMusicEventName(int piece); // 0 intro, 1 main, 2 ending
