#pragma once

#include <cstdint>

struct VrnScriptPackageScript;

// What the resource manager and the set-up load ask of the script registry,
// which sits above them: the front-end script manager sets these at start-up
// and clears them at shutdown. Unset, a script package loads as plain bytes
// and no set-up script can run.
struct ScriptPackageHooks {
    // A package that has just loaded, registered in place; false refuses
    // it, and its load fails.
    bool (*registerPackage)(void* package, uint32_t size, const char* fileName);
    // A package whose memory is about to go.
    void (*unregisterPackage)(const void* package);
    // The registered script of a name hash, or null.
    VrnScriptPackageScript* (*findScript)(uint32_t hash);
};

void SetScriptPackageHooks(const ScriptPackageHooks& hooks);
const ScriptPackageHooks& GetScriptPackageHooks();
