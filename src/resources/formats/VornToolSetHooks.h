#pragma once

#include <cstdint>

struct ViffLoadSet;

// The UI runtime sits above the resource manager, which loads its file sets
// and packages. The runtime's start-up hands the loaders these operations; a
// loader owns the images it reads and lends them to the set it makes.
struct VornToolFileSlot {
    void** data;
    uint32_t* size;
};

struct VornToolSetHooks {
    // Registers the UI chunk handlers (the resource manager's Initialise),
    // then the console's texture handler (the console back end's).
    void (*registerHandlers)();
    void (*registerTextureHandler)();
    // A new empty set; null when none can be made.
    ViffLoadSet* (*makeSet)();
    // Where file `file` (VornToolCompressedPackage::eFile order) of the set
    // goes: a loader reads into it or lends its buffer through it.
    VornToolFileSlot (*fileSlot)(ViffLoadSet* set, uint32_t file);
    // Links the set's data files; `name` names it in messages, the other two
    // name its graphics images. False when the UI runtime refuses the set,
    // which then holds nothing linked, with the reason in `why` (`whySize`
    // bytes).
    bool (*linkSet)(ViffLoadSet* set, const char* name, const char* commonGpu, const char* localeGpu, char* why,
                    uint32_t whySize);
    // Unlinks a linked set; its images are still in place.
    void (*unlinkSet)(ViffLoadSet* set);
    // Deletes the set (not its images).
    void (*destroySet)(ViffLoadSet* set);
};

// Until set (all null), UI file sets fail to load and packages inflate
// without linking.
void SetVornToolSetHooks(const VornToolSetHooks& hooks);
const VornToolSetHooks& GetVornToolSetHooks();
inline bool VornToolSetHooksSet() { return GetVornToolSetHooks().makeSet != nullptr; }
