#pragma once

class IStateObject;

// The StateObjects natives: scripts create the developer-tool modes by name
// ("CarViewer", "ModelViewer", "RenderTest", "AvatarTest"; other
// names give a null address) and drive their phases. A script holds a mode as an opaque value; each call checks
// that the value names a mode these natives made.
void InstallStateObjectNatives();

// The modes made so far, which no script call destroys; the registry
// deletes them at shutdown.
void DestroyStateObjects();
