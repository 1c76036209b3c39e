#pragma once

#include <cstdint>

#include "resources/loading/ResourceManager.h"

// The resource manager's audio types: descriptions that the audio library
// loads on its own queue (a car's engine, the cars' shared sounds, a track's
// ambience, a character's voice lines, additional effects), and the
// animation sound lists. The description records keep no data: the sounds
// live in the audio library. Most requests load
// nothing when the library already knows a test event of the file.

// One step of the record's load, as every load routine (> 0 loaded, < 0
// failed, 0 call again). While a caller blocks on the manager it pumps the
// audio library once, so that its loader advances.
int32_t LoadAudioData(ResourceManager& manager, ResourceManager::ResDataBase* record);
// Deletes an animation sound list; the descriptions have nothing to give
// back (the audio library owns the sounds).
void UnloadAudioXmlResource(ResourceManager& manager, ResourceManager::ResDataBase* record);

// The animation sound lists' load ("AAELists/<name>"), read on the audio
// library's file reader and parsed into an AAE_Loader, which the record
// keeps as its data (its size the file's), made in the main heap so that
// it outlives the audio game heap's clears. Every failure gives back what
// was made so far and fails the record.
int32_t LoadAudioAnimationData(ResourceManager& manager, ResourceManager::ResDataBase* record);

// Registers (or removes) the routines of the six audio types with the
// resource manager.
void RegisterAudioResourceRoutines(bool registered);
