#pragma once

#include <cstdint>
#include <random>

#include "devtools/viewers/IStateObject.h"
#include "devtools/viewers/PreviewLink.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "script/VrnScriptVM.h"

class FileMenu;
class KoDebugMenu;
class KoEnumMenuItem;
class KoFreeCam;
class KoRenderInstance;
struct ForestHeader;

namespace ModelViewer {

using VMValue = VrnScriptVM::VMValue;
struct MayaPreviewForest;

// Everything the model viewer keeps, made on the first entry and kept for
// later ones: the loading path, the camera speed and the bone switch carry
// over; menus, preview entries and light groups are built anew each entry.
struct SViewerData {
    static constexpr uint32_t kMaxLightGroups = 32;
    static constexpr uint32_t kNumInputs = 46;

    // Over the --preview-link transport unless given one; owns it.
    explicit SViewerData(VrnScriptVMDebugTransport* transport = NewPreviewTransport());
    ~SViewerData();
    SViewerData(const SViewerData&) = delete;
    SViewerData& operator=(const SViewerData&) = delete;

    KoDebugMenu* pMenu = nullptr;
    FileMenu* pFileMenu = nullptr;
    KoDebugMenu* pOutliner = nullptr;
    char loadingPath[256] = "";
    int32_t mode = 1; // 0 waiting for loadingPath, 1 viewing
    int32_t cameraSpeedToggle = 1; // 0 slow, 1 normal, 2 fast, 3 zoom
    uint32_t primQty = 0, alphaPrimQty = 0, meshQty = 0, textureQty = 0, treeQty = 0, branchQty = 0;
    bool bDrawBones = false;
    VMValue* pDrawPrimOOBBS = nullptr;
    VMValue* pDrawCollisions = nullptr;
    VMValue* pDrawGrid = nullptr;
    VMValue* pAnimate = nullptr;
    VMValue* pAnimationSpeed = nullptr;
    float fAnimSpeed = 1.0f;
    KoEnumMenuItem* pLightMenu = nullptr;
    VMValue* pShadows = nullptr;
    VMValue* pTransparencies = nullptr;
    VMValue* pSelectedOnly = nullptr;
    VMValue* pRefocusCamera = nullptr;
    VMValue* pFogRed = nullptr;
    VMValue* pFogGreen = nullptr;
    VMValue* pFogBlue = nullptr;
    VMValue* pFogStartDistance = nullptr;
    VMValue* pFogEndDistance = nullptr;
    VMValue* pFogStartDensity = nullptr;
    VMValue* pFogEndDensity = nullptr;
    VMValue* pFogFarClipPlane = nullptr;
    VMValue* pTexelDensity = nullptr;
    VMValue* pFakeBloom = nullptr;
    KoVector3* pFogColour = nullptr;
    KoVector3* pBloomThreshold = nullptr;
    KoVector3* pBloomMultiplier = nullptr;
    KoVector3* pBloomPersistence = nullptr;
    VMValue* pBloomSaturation = nullptr;
    KoVector3* pShadowColor = nullptr;
    KoVector3* pClearColor = nullptr;
    VMValue* pCamera = nullptr;
    MayaPreviewForest* pPreviewForests = nullptr;
    int32_t maxPreviewForests = 64;
    int32_t iFocusForest = -1;
    KoRenderInstance* pFocusInstance = nullptr;
    const ForestHeader* pDebugLightForest = nullptr;
    KoRenderInstance* pDebugLightInstance = nullptr;
    uint32_t lightGroupHashes[kMaxLightGroups] = {};
    uint32_t numLightGroups = 0;
    VrnScriptVMDebugTransport* pTransport; // null without --preview-link; owned
    PreviewLink link;
    int32_t buttonTimers[kNumInputs] = {};
    VMValue* pLinkAnims = nullptr;
    std::minstd_rand nameColours; // the target name's flicker, apart from the game's draws
};

extern SViewerData* spVD;

// A menu value as an integer; 0 without the value.
int MenuInt(const VMValue* value);
// A point placed by a row-vector matrix.
KoVector3 TransformPoint(const KoVector3& p, const KoMatrix44& m);

// The repeat of a held input: at once, every 16 steps, then from the 64th
// step every second one.
bool UpdateRepeatingButton(int input, bool held);
// One step of `camera` from controller `controller`'s sticks (and, when not
// frozen, its D-pad); frozen, the face buttons move it up and down.
void UpdateFreeCam(KoFreeCam& camera, int controller, bool frozen);

// The function items' callbacks.
void ZeroCamera(const char*);
void ShowOutliner(const char*);
void SetDrawBones(const char*);

} // namespace ModelViewer

// The model viewer: forests from the disc's Resource folder (or from the
// PC tool) under a free camera, with a page menu of display settings and
// live fog, bloom and shadow colour. Start on the master controller leaves.
class ModelViewerState final : public IStateObject {
public:
    ModelViewerState() = default;
    ~ModelViewerState() override = default;

    void OnEnter() override;
    int OnUpdate() override;
    void OnPrepareForRendering() override;
    void OnRender() override;
    void OnRenderShadows() override;
    void OnExit() override;
};
