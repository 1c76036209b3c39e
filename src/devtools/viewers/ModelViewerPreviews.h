#pragma once

#include <cstdint>

#include "objects/BKTObjectFactory.h"

class KoRenderInstance;
struct KoRenderForest;

// The model viewer's preview entries: every forest it shows, from a file
// of the disc or received from the PC tool, with the objects made from it,
// and the viewer's light groups (one per received file name, offered under
// Lighting).
namespace ModelViewer {

// One shown forest. Free while it has no name; received while it holds the
// CPU buffer (and the GPU one) its forest is built over.
struct MayaPreviewForest {
    MayaPreviewForest() = default;
    ~MayaPreviewForest();
    MayaPreviewForest(const MayaPreviewForest&) = delete;
    MayaPreviewForest& operator=(const MayaPreviewForest&) = delete;

    bool IsFree() const { return pName == nullptr; }
    // Objects destroyed; a received entry's forest, buffers and light group
    // go too. The name and index stay.
    void Empty();
    // Emptied and made free.
    void Release();
    // Takes over `other`'s forest, buffers and objects, leaving it free.
    void MoveFrom(MayaPreviewForest& other);

    char* pName = nullptr;
    KoRenderForest* pForest = nullptr;
    uint8_t* pCpuData = nullptr;
    uint8_t* pGpuData = nullptr;
    BKTObjectFactory ObjectFactory;
};

// The entry of that name, or null.
MayaPreviewForest* FindEntry(const char* name);
// The first free entry, named `name`; the array doubles when none is free.
MayaPreviewForest& TakeEntry(const char* name);

// Adds the light group of that name (up to 32) and makes it current; an
// existing one is made current.
void AddLightGroup(const char* name);
void DropLightGroup(const char* name);

// The file menu's choice: the previous file's forests released and the
// file queued; the update makes the entries when it has loaded.
void LoadModel(char* path);
void ReloadCurrentModel(const char*);
void InstanceLoadedModels();
// Polls the link to the PC tool; a received file replaces the entry of its
// name or takes a new one, which the camera then looks at.
void TryReceiveNetData();

// The camera placed to look at an instance (and, with `chain`, the ones
// after it), when Refocus camera on selection is on.
void FocusCamera(KoRenderInstance* instance, bool chain);
void FocusForest(void* forest, void*);
void FocusInstance(void* instance, void*);
// The camera looks at a primitive placed by its mesh-to-world matrix.
void FocusPrim(void* primitive, void* meshToWorld);
// Outliner action 0 unloads the forest.
void ForestAction(int action, void* forest, void*);

void PlayAnim_DynamicObject(void* object, void* animationHash);
void RestartAnimations(const char*);
void SetAnimationSpeed();

} // namespace ModelViewer
