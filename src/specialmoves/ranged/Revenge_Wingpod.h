#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

class BKTDynamicObject;

// The weapon select: during the cut-scene a player picks one of three
// weapons on an overlay (computer racers pick at random); in the active
// phase the racer rides rails and the weapon works: the left one fires a
// spread of four shots, the right one a single shot, and the centre one
// makes the racer a jet with repeatable boosts. Racers that touch the
// racer are flipped over.
class Revenge_Wingpod : public Revenge_Base {
public:
    // One weapon's firing rule; only the shortest delay is consulted.
    struct WeaponCounter {
        float m_fMinDelay = 0.0f; // seconds between shots
        float m_fMaxDelay = 0.0f;
        uint32_t m_fFireCounter = 0;
    };
    enum WingpodRevengeState : uint32_t {
        kWpodRevengeOff = 0,
        kWpodRevengeWeaponSelect = 1,
        kWpodRevengeActive = 2,
        kWpodRevengeShutDown = 3,
    };
    enum Weapon : uint32_t { kWeaponLeft = 0, kWeaponCentre = 1, kWeaponRight = 2, kNoWeapon = 4 };

    static constexpr uint32_t kHASH_WPOD_SCENE = Hash("VALTOR_WPOD");
    static constexpr uint32_t kKeyLeft = Hash("HLIGHT_POS_1");
    static constexpr uint32_t kKeyCentre = Hash("HLIGHT_POS_2");
    static constexpr uint32_t kKeyRight = Hash("HLIGHT_POS_3");
    static constexpr float kShowHudDelay = 2.5f; // seconds into the cut-scene
    static constexpr uint32_t kSpreadAmmo = 0x84AA17C2;
    static constexpr uint32_t kJetAmmo = 0xEDA33BA6;
    static constexpr uint32_t kSingleAmmo = 0x9BA6856B;
    static constexpr uint32_t kSpreadShots = 4;
    static constexpr float kBoostSeconds = 2.5f;
    static constexpr uint32_t kNameLength = 128;

    ~Revenge_Wingpod() override = default;
    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void GetAIInput(RevengeInput* input) const override;
    void OnBeginCutscene() override;
    void UpdateCutscene(const KoFloatInVec& dt) override;
    void OnEndCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec&) override { UpdateInput(true); }
    void OnEndEnding() override;
    void DebugRender() override {}
    bool HasRevengePostPhysicsUpdate() override { return true; }
    void RevengePostPhysicsUpdate() override {}
    void LaunchedWeaponHasBeenDeactivated(Item* item) override;
    void AnimationStateChanged(uint32_t state, bool started) override;
    float GetRevengeBoostFOVMul() const override { return m_eCurrentWeapon == kWeaponCentre ? m_fFOVMul : 1.0f; }
    bool GetDisplayVehicleTrails() override { return false; }

    // The overlay's layout for `players` local players: 3 use the 4-player
    // one.
    static uint32_t LayoutIndex(uint32_t players);
    // "VALTOR_WPOD\<layout>", "..._BOXES_<view>" and "..._HLIGHT_<view>"
    // written bounded into `out` (kNameLength characters).
    static void LayoutName(char* out, uint32_t layout);
    static void ViewObjectName(char* out, uint32_t layout, const char* part, uint32_t view);

    void UpdateWeaponSelect();
    void UpdateInput(bool steer);
    void UpdateFiring(float frameTime);

    KoFloatInVec m_fvHalfBoostSpeed{1.0f};
    KoFloatInVec m_fvFullBoostSpeed{1.0f};
    float m_fFOVMul = 1.0f;
    float m_fBoostTimer = 0.0f;
    uint32_t m_uiBoxesHash = 0;
    uint32_t m_uiHiLightHash = 0;
    float m_fReloadCounter = 0.0f;
    float m_fLeftRight = 0.0f;
    float m_fUpDown = 0.0f;
    KoVector3 m_vPointOnPlane;
    uint32_t m_uRevengeState = 0;
    uint32_t m_eCurrentWeapon = kNoWeapon;
    WeaponCounter m_weaponCounter[3];
    WingpodRevengeState m_eCurrentState = kWpodRevengeOff;
    BKTDynamicObject* m_pWpodShopModel = nullptr;
    Item* m_pJetItem = nullptr;
    XoAL2_Noise* m_RevengeBoostStart = nullptr;
    XoAL2_Noise* m_RevengeBoostLoop = nullptr;
    XoAL2_Noise* m_RevengeBoostEnd = nullptr;
    XoAL2_Noise* m_RevengeChoose = nullptr;

private:
    // A player on this console: the one the overlay is for.
    bool HasOverlay() const;
    void Fire(uint32_t ammo, float trackWidth, bool main);
    void LaunchJet();
};
