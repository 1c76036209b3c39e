#pragma once

#include <cstdint>

#include "engine/tree/KoCallBacks.h"
#include "foundation/maths/KoMatrix44.h"

class BKTDynamicObject;
class TrailShapeExtruderBase;

// A ribbon left behind by a branch of a dynamic object, switched on and off
// with a short fade. It advances and fades only while drawn: its owner
// queues RenderCallback every time it is drawn, once per view.
class BKTTrail {
public:
    static constexpr float kFadeSpan = 0.2f; // seconds of a full fade
    static constexpr float kColourScale = 255.0f;

    // The trail of the owner's branch `attachName` (its root when the model
    // lacks it), swept along the named trail data with the first material of
    // that name (in any letter case) in the forests named `forestName`.
    // Colours and alpha 0 to 1; `length` transforms long. Null when a name is
    // "none" or null, or the data, owner model, material or extruder is
    // missing, or the data has fewer than two points. Off until activated.
    static BKTTrail* CreateTrail(BKTDynamicObject* owner, const char* forestName, const char* trailDataName,
                                 const char* materialName, const char* attachName, float red, float green,
                                 float blue, float alpha, uint32_t length);
    ~BKTTrail();
    BKTTrail(const BKTTrail&) = delete;
    BKTTrail& operator=(const BKTTrail&) = delete;

    // Off, with an empty ribbon.
    void Reset();
    // Fades in over `fadeTime`. From off the ribbon starts anew; during a
    // fade-out it keeps its points and the running fade turns round.
    void Activate(float fadeTime);
    // Fades out over `fadeTime` (a running fade turns round).
    void Deactivate(float fadeTime);
    // Alpha first; components 0 to 1.
    void SetTrailColour(float alpha, float red, float green, float blue);

    // The draw callback of a KoRenderCallback whose object is the trail:
    // adds the attachment's transform (unless the game is paused), runs the
    // fade and draws.
    static void RenderCallback(void* trail);

    TrailShapeExtruderBase* m_pTrailExtruder = nullptr; // owned
    const KoMatrix44* m_pTrailMatrix = nullptr;         // a world matrix of the owner's first instance
    uint8_t m_uRed = 0, m_uGreen = 0, m_uBlue = 0;
    float m_fAlpha = 0.0f;
    float m_fDynamicAlpha = 0.0f; // set from outside, 1 after creation
    float m_fFadeTimer = 0.0f;    // seconds of fade left
    bool m_bActive = false;
    BKTTrail* m_pNext = nullptr; // the owner's next trail

private:
    BKTTrail() = default;
    void EmptyRibbon();
};

// Walks trees for the first material named m_pMaterialName, ignoring case:
// each tree's materials through a BKTTrailLoading_MaterialCallback. Apply
// returns false (stop) once found.
class BKTTrailLoading_TreeCallback : public ITreeCallBack {
public:
    explicit BKTTrailLoading_TreeCallback(const char* name) : m_pMaterialName(name) {}
    bool Apply(KoRenderTree* tree) override;

    KoRenderMaterial* m_pMaterial = nullptr;
    const char* m_pMaterialName;
};

class BKTTrailLoading_MaterialCallback : public IMaterialCallBack {
public:
    explicit BKTTrailLoading_MaterialCallback(const char* name) : m_pMaterialName(name) {}
    bool Apply(KoRenderMaterial* material) override;

    KoRenderMaterial* m_pMaterial = nullptr;
    const char* m_pMaterialName;
};
