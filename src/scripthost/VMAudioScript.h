#pragma once

// The AudioScript natives (group 30): sound events, music, ducks and fades,
// object sounds, the level music, the audio self-test and the wait for
// speech to end, over the game's audio glue. Event names arrive as texts and
// are hashed as the audio library names them. A native given more arguments
// than it takes does nothing; a missing trailing flag reads as false.
void InstallAudioScriptNatives();
