#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class Racer;

// Cat and mouse: one racer is the cat, held still for three seconds at the
// start; when it touches a mouse they swap roles. Mice score the cheese
// they collect.
class CatAndMousePlugin final : public MissionPlugin {
public:
    enum eCatState : uint32_t { eCatState_None = 0, eCatState_Parked = 1, eCatState_Running = 2 };
    enum eCMRacerType : uint32_t { eCMRacerType_Cat = 0, eCMRacerType_Mouse = 1, eCMRacerType_None = 2 };
    struct CatMouseData {
        Racer* lpRacer = nullptr;
        eCMRacerType eRacerType = eCMRacerType_None;
        float fScale = 0.5f;
    };
    static constexpr float kTagLockout = 1.5f;
    static constexpr float kCatParkSeconds = 3.0f;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override;

    // False for a null racer or one without an entry; a mouse's score grows
    // by `value`.
    bool UpdateScore(Racer* racer, float value);
    // A contact between `a` and `b`: a cat touching a mouse swaps them.
    void UpdateRacerType(Racer* a, Racer* b);
    eCMRacerType GetRacerType(const Racer* racer) const;

    // Lays a cheese `distance` metres down the racing line; null when none
    // can be made.
    static Item* LayCheese(float distance);

    std::unique_ptr<CatMouseData[]> lpCatMouseData;
    int iCatMouseDataSize = 0;
    float m_TagLockoutTimer = 0.0f;
    eCatState eCurrentCatState = eCatState_None;
    float m_fCatTimer = 0.0f;

private:
    CatMouseData* Entry(const Racer* racer) const;
    void UpdateCat(Racer& cat);
};
