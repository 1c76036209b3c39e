#pragma once

// The SaveData natives (group 32): the front-end scripts' window on the save
// image: options, profile values by key, trophies, a few achievement events
// and asking for a save. None of them writes storage.
void InstallSaveDataNatives();
