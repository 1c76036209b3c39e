#pragma once

// The SceneManager natives (group 2) built so far: showing and hiding a
// scene object by its name hash, with its children.
void InstallSceneManagerNatives();
