#pragma once

#include <cstdint>

#include "ui/objects/CObjectEntry.h"

// A group ("GROP"): never drawn itself, it gathers its children under one
// key-frame-animated transform, colour and depth, and passes showing, hiding,
// playing, stopping, activating and resetting on to them. Its accumulated
// matrix is rebuilt only when its rotation, scale or translation or its
// parent's matrix changed.
class CGroupObject : public CObjectEntry {
public:
    explicit CGroupObject(const Viff::Object::TableEntry* entry);
    ~CGroupObject() override;

    void CreateObject() override;
    void CreateObjectUnsorted() override;
    void KillObject() override;
    void PlayAnim(float start, float loopStart, float end, PLAYBACKTYPE pbtype, int NumLoops,
                  bool AffectChildren) override;
    void StopAnim() override;
    void Update() override;
    bool Render() override { return false; }
    void ActivateObject() override;
    void DeactivateObject() override;
    void AddToRenderQueue(bool affectChildren) override;
    void AddToRenderQueueUnsorted(bool affectChildren) override;
    void RemoveFromRenderQueue(bool affectChildren) override;
    void ShowObject(bool affectChildren) override;
    void HideObject(bool affectChildren) override;
    void ShowObject() override { ShowObject(true); }
    void HideObject() override { HideObject(true); }
    void GetObjectPosition(VrnVector2& position) override;
    const void* GetData() const override { return pgroupobjectdata; }
    int GetLayer() const override { return pgroupobjectdata->layer; }
    void StoreLayer(int layer) override { pgroupobjectdata->layer = layer; }
    uint32_t GetObjectSize() override;
    void ResetObject(bool bSort) override;
    void FixupPointers() override;
    void SetScene(const CSceneEntry* scene) override;
    void UpdateRenderProperties() override;

    void UpdateGroupMatrix();
    uint32_t NumChildren() const { return pgroupobjectdata->num_childobjects; }

    Viff::Object::GroupObject* pgroupobjectdata;
    CObjectEntry** m_prgChildObjects = nullptr;
    VrnMatrix m_myMat = KoMatrix44Constants::IDENTITY();
    VrnVector4 m_myColour{0.0f};
    float m_myZPosition = 0.0f;
    // rotation, scale_x, scale_y, cos, sin, translation x and y of the last
    // rebuild
    float m_oldParams[7] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_rebuildIteration = 0; // odd once rebuilt, rising with each rebuild
    uint32_t m_lastParentIteration = 0;

private:
    void CreateChildren(bool sorted);
};
