#pragma once

#include <cstdint>

// The SceneManager natives (group 2): the 2D screens' files and packages,
// their scenes, key-frame animations, objects and texts, the render lists
// drawn into textures and the lighting presets. The avatar and
// profile-image rows are the application's.
void InstallSceneManagerNatives();
// Its text rows (VMSceneManager_Text.cpp) and render-list rows
// (VMRenderList.cpp).
void InstallSceneManagerTextNatives();
void InstallRenderListNatives();

namespace VM {

inline constexpr uint32_t kSceneFileNameSize = 256;

// "<base>_<language code>.stz" for the current language. False for a base
// name that could name a file outside the disc's tree (empty, absolute, a
// drive, or a ".." component) or a file name too long for the buffer.
bool SceneFileName(const char* base, char (&path)[kSceneFileNameSize]);

// Removes the screen packages the scripts made and did not remove, their
// scenes with them: once the scripts that held them are gone, nothing else
// can, and their scenes would stay on screen.
void RemoveScriptPackages();

} // namespace VM
