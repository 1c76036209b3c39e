#pragma once

#include <cstdint>

#include "engine/effects/KoRaceHooks.h"
#include "foundation/VornAVLTree.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "racer/anim/AnimLogicParams.h"
#include "resources/setup/RacerAnimGraph.h"

class AnimNodeGraph;
class AnimStatesController;
class BKTDynamicObject;
class BaseProceduralAnimationComponent;
class CharacterProceduralAnimationComponent;
struct LookAtParams;
class BKTObjectFactory;
class BKTRenderCommandManager;
class Racer;
struct AnimStateChanged;
struct AnimatedObjectParams;
struct RacerAnimUserData;

// A racer's models and their animation. The models (vehicle, driver,
// passengers, special-move and effect models) live in the factory's chain,
// newest first; each kind's models form one run of it, which is why the
// racer adds them kind after kind. One animation graph per racer, run by
// one controller, chooses the clips that every state-controlled model
// mirrors; the racer's condition picks the graph's base state each step.
class RacerRenderComponent {
public:
    enum Render_t : uint32_t {
        kVehicleModel = 0,
        kDriverModel = 1,
        kPassengerModel = 2,
        kRevengeModel = 3,
        kRacerEffect = 4,
        kSurfaceEffect = 5,
    };
    // Bits of m_uFlags.
    static constexpr uint32_t kShowMode = 0x1;          // every model plays one clip; the graph rests
    static constexpr uint32_t kRevengeModelsOn = 0x2;
    static constexpr uint32_t kRevengeInCutscene = 0x4; // the special-move state may show then
    static constexpr uint32_t kRevengeInPlay = 0x8;
    static constexpr uint32_t kRevengeInEnding = 0x10;
    static constexpr uint32_t kReactionPlaying = 0x40;
    // Bits of a model's own flags word read or written here.
    static constexpr uint32_t kModelMirrorsController = 0x80;
    static constexpr uint32_t kModelCarViewerSetup = 0x4; // while the car viewer poses it
    static constexpr uint32_t kAllModels = 0xFFFFFFFF; // index standing for every model of a kind
    // Flags of a playing graph node the racer asks about.
    static constexpr uint32_t kNodeFlagAnimatedSuspension = 0x1;
    static constexpr uint32_t kNodeFlagAnimatesCamera = 0x2;
    static constexpr uint32_t kNodeFlagNoInAirProcedural = 0x10;

    // Play flags of the graph's step; a reset clears them.
    struct RacerStateParams {
        bool m_bIsMiniBoosting = false;
        bool m_bPlayingMiniBoost = false;
        bool m_bPlayingLanding = false;
        bool m_bIsLargeCollision = false;
        bool m_bIsOnPodium = false;
        bool m_bIsApplauding = false;
        int32_t m_iLargeCollision = -1; // large-collision kind - 1, -1 for none
        void Reset() { *this = RacerStateParams(); }
    };

    // Bits of AdditionalAnimControls::m_uiOverrideFlags that a special move
    // sets on its models: the model keeps its own place, or its own clip.
    static constexpr uint32_t kOverrideOwnPosition = 0x2;
    static constexpr uint32_t kOverrideOwnClip = 0x4;

    // One model's animation inputs: its bone masks (the set-up's).
    struct AdditionalAnimControls {
        AnimatedObjectParams* m_pAnimatedObjectParams = nullptr;
        AdditionalAnimControls* m_pNext = nullptr;
        uint32_t m_uiOverrideFlags = 0;
        BaseProceduralAnimationComponent* m_pProceduralAnimationComponent = nullptr; // owned
    };

    // An icon the racer can show above its head, keyed by gadget hash.
    struct OverHeadIconEntry {
        static constexpr uint32_t kOwnView = 0x1; // drawn in the racer's own view too
        uint32_t m_uGadgetHash;
        uint32_t m_uFlags;
        BKTDynamicObject* m_pDynamicObject; // the factory's
        VornAVLTree_TreeHook<OverHeadIconEntry> m_VornAVLTreeHook_OverHeadDefHook;
        struct OverHeadDefHook {
            static VornAVLTree_TreeHook<OverHeadIconEntry>& Hook(OverHeadIconEntry* e)
            {
                return e->m_VornAVLTreeHook_OverHeadDefHook;
            }
            static uint32_t Key(const OverHeadIconEntry* e) { return e->m_uGadgetHash; }
        };
    };
    // One row of the icon table: a gadget or status icon for every racer
    // (character hash kNoIcon), or a special-move icon for one character
    // (key kRevengeIcon, character = the name hash of its set-up's name).
    struct OverheadIconSetup {
        uint32_t m_uGadgetHash;
        uint32_t m_uCharacterHash;
        uint32_t m_uTreeHash; // a tree of the gadget forest
        uint32_t m_uFlags;    // OverHeadIconEntry flags
    };
    static constexpr uint32_t kNoIcon = 0xD3F77803;       // "None": no icon; ends the table
    static constexpr uint32_t kRevengeIcon = 0xB678E022;  // the special move's icon
    static constexpr uint32_t kRandomiserIcon = 0x85D1E53C; // current while spinning, never drawn
    static constexpr uint32_t kMissionIcon = 0x94749A0F;
    // The afflictions' icons (the item seal's shows in the second slot).
    static constexpr uint32_t kScreenFlipIcon = 0x5A79CD3D;
    static constexpr uint32_t kTornadoIcon = 0xDE1FC683;
    static constexpr uint32_t kRainbowIcon = 0x785A6128;
    static constexpr uint32_t kItemSealIcon = 0x7F7DEF67;
    static constexpr uint32_t kSprayIcon = 0x35563266;
    static constexpr uint32_t kDanceIcon = 0xDC5A9E93;
    static const OverheadIconSetup s_aOverheadIconSetupArray[];
    static constexpr float kMinAlphaDistance = 256.0f; // icons fade out between these
    static constexpr float kMaxAlphaDistance = 384.0f;

    RacerRenderComponent(Racer* racer, BKTObjectFactory* factory);
    ~RacerRenderComponent();
    RacerRenderComponent(const RacerRenderComponent&) = delete;
    RacerRenderComponent& operator=(const RacerRenderComponent&) = delete;

    // Registers the model with the factory (which owns it from now on) and
    // enters it in its kind's run.
    void AddDynamicObject(Render_t kind, BKTDynamicObject* model);
    // Vehicle or driver: that model. Passenger or special-move model: the
    // one of that index in order of adding; none for kAllModels.
    BKTDynamicObject* FindObject(Render_t kind, uint32_t index) const;
    // Without a model found, passengers and special-move models switch all
    // of the kind.
    void EnableObject(Render_t kind, uint32_t index);
    void DisableObject(Render_t kind, uint32_t index);
    void MakeObjectVisible(Render_t kind, uint32_t index);
    void MakeObjectInvisible(Render_t kind, uint32_t index);
    // The racer's models drawn at `factor` times the set-up's scaling (a
    // mission that grows or shrinks the racer); 1 is the set-up's size.
    void SetModelScale(float factor);
    float GetModelScale() const { return m_fModelScale; }
    void ResetPosition(const KoVector3& position, const KoQuaternion& rotation);
    // The found model's matrices at the racer's pose, without procedural
    // animation, for the items attached to it; the flag is not read.
    void UpdateModelMatricesForAttachedItem(Render_t kind, uint32_t index, bool);
    void OverrideModelOffsets(bool override, const KoVector3& offset);
    // Every model's switches back to its set-up's: enabled (a passenger may
    // start hidden), whether the animator and procedural animation apply
    // when it prepares, and how its shadow and scale are taken.
    void ResetDynamicObjectAnimationControls();
    // The model of that kind and index shown for the viewer: enabled, in its
    // rest pose with its procedural animation applied once. `blendShape` is
    // the viewer's chosen shape, which changes nothing in the pose.
    void SetupForCarViewer(Render_t kind, uint32_t index, uint32_t blendShape);

    // Animation.
    void ResetAnimations();
    void ShowAnimation(uint32_t animHash, uint32_t loopCount);
    // Special-move model i (in order of adding) plays animHashes[i] from
    // its first frame; a model whose entry is "none", that mirrors the
    // graph or that plays its own clip is left as it is.
    void PlayAnimationOnRevengeModels(const uint32_t* animHashes, float speed, float blendTime, uint32_t loopCount);
    // The same for special-move model `index` alone, whatever its override.
    void PlayAnimationOnSingleRevengeModel(uint32_t animHash, float speed, float blendTime, uint32_t loopCount,
                                           uint32_t index);
    // Show mode only: every enabled model plays its clip once more at most;
    // with `restart`, a model that has stopped starts again from frame 0 at
    // speed 1. True when a model was restarted.
    bool SynchroniseShowAnimations(bool restart);
    bool PlayReaction(uint32_t nodeHash);
    bool CalcCanPlayReaction() const;
    // While a reaction plays, the name of the first layered clip the graph
    // collected, as the vehicle model's tree names it; "None" otherwise.
    const char* GetReactionName() const;
    void SetOnPodium(bool on) { m_stateParams.m_bIsOnPodium = on; }
    void SetApplauding(bool on) { m_stateParams.m_bIsApplauding = on; }
    BaseStates_t CalcAnimationState() const;
    void UpdateActiveAnimationStates();
    // Once per logic step after the racer moved: the graph (or the shown
    // clips), then the models placed at the racer.
    void UpdateLogic();
    // On drawn frames: every state-controlled model mirrors the controller.
    void UpdateActiveAnimations();
    static void AnimStateChangeCallback(void* racer, const AnimStateChanged* change);
    bool IsFlagTurnedOn(uint32_t nodeFlag) const;
    // The model's character component (look-at), or null.
    static CharacterProceduralAnimationComponent* FindCharacterAnimation(BKTDynamicObject* model);
    // A playing node holds the plane's bank back (always, without a graph).
    bool IsInAirProceduralAnimationDisabled() const
    {
        return m_pAnimStatesController == nullptr || IsFlagTurnedOn(kNodeFlagNoInAirProcedural);
    }
    // Shows the suspension calibration's points; one switch for all racers.
    static inline bool m_bTestSuspension = false;
    static void SetTestSuspension() { m_bTestSuspension = !m_bTestSuspension; }
    // The models keep the vehicle's suspension: without a graph, under the
    // test switch, or while a playing node animates the suspension.
    bool IsSuspensionAvailableForModels() const
    {
        return m_pAnimStatesController == nullptr || m_bTestSuspension ||
               IsFlagTurnedOn(kNodeFlagAnimatedSuspension);
    }
    // A playing node animates the racer's camera object.
    bool IsAnimatingCamera() const { return IsFlagTurnedOn(kNodeFlagAnimatesCamera); }
    // The camera object, when it is not yet on, comes on posed for this
    // step: enabled, updated and prepared.
    void UpdateAnimatingCamera(BKTDynamicObject* camera) const;
    // The graph plays a node for the base state.
    bool HasAnimNodeForState(uint32_t state) const;

    // Over-head icons: every icon of the table the racer may show (its
    // own special-move icon among them), made once; one more under the
    // mission key; the icon for `hash` shown in the main or the second
    // slot (kNoIcon or 0 empties it, as does a hash without an icon).
    void SetupOverHeadIcons();
    void AddMissionOverHeadIcon(uint32_t forestHash, uint32_t treeHash, float scale, float unused);
    void ShowOverHeadIcon(uint32_t hash, bool second);
    void SetFlashOverHeadIcon(bool on) { m_bFlashOverHeadIconOn = on; }
    const OverHeadIconEntry* FindOverHeadIcon(uint32_t hash) const { return m_overHeadIcons.Find(hash); }
    BKTDynamicObject* GetOverHeadIcon(bool second) const { return second ? m_pSecondOverHeadIcon : m_pOverHeadIcon; }
    uint32_t GetOverHeadIconHash(bool second) const { return second ? m_uSecondOverHeadIconHash : m_uOverHeadIconHash; }
    bool IsOverHeadIconFlashShowing() const { return m_bFlashOverHeadIconShow; }

    // Render commands: prepare (kind 0) each enabled model at
    // `interpolation`; draw (kind 1) each enabled model not left out of the
    // current view, or draw it translucent at `alpha`.
    void AddPrepareForRenderingCommands(BKTRenderCommandManager* manager, const KoFloatInVec& interpolation);
    void AddRenderCommands(BKTRenderCommandManager* manager);
    void AddRenderGhostCommands(BKTRenderCommandManager* manager, float alpha);

    // The shadow casters: the racer models, or the special-move models
    // (`revenge`), in order of adding, each with its instance and whether it
    // is enabled; at most `max`, their count returned.
    uint32_t GetShadowModels(bool revenge, KoRaceShadowModel* out, uint32_t max) const;
    // The playing animations of each enabled special-move and racer model,
    // listed from text cell (column, row) down, a blank row after each
    // model's list.
    void RenderAnimLists(int column, int row) const;

    AnimStatesController* GetController() const { return m_pAnimStatesController; }
    const AnimLogicUpdateParams* GetAnimLogicParams() const { return m_pAnimLogicParams; }
    const RacerStateParams& GetStateParams() const { return m_stateParams; }
    BKTDynamicObject* GetVehicleModel() const { return m_pVehicleModel; }
    BKTDynamicObject* GetDriverModel() const { return m_pDriverModel; }
    // Special-move model 0's animation inputs (the next models' follow).
    AdditionalAnimControls* GetRevengeAnimControls() const { return m_pFirstRevengeAnimControls; }

    uint32_t m_uFlags = kRevengeModelsOn;
    uint32_t m_uNumRevengeModels = 0;
    uint32_t m_uNumPassengerModels = 0;
    uint32_t m_uNumViewableModels = 0;
    uint32_t m_uiAnimLogicOverrideFlags = 0; // bit 0: steering, bit 1: drift amount
    uint32_t m_uNumOverHeadIcons = 0;
    uint32_t m_uOverHeadIconHash = kNoIcon;
    uint32_t m_uSecondOverHeadIconHash = kNoIcon;
    uint32_t m_uOverHeadIconFlags = 0;
    uint32_t m_uSecondOverHeadIconFlags = 0;
    float m_fOverHeadIconAlpha = 0.0f; // the icons' opacity in the view last drawn
    float m_fRacerGhostAlpha = 1.0f;
    float m_fModelScale = 1.0f; // of the set-up's model scaling
    KoFloatInVec m_fvAnimLogicOverrideValues[2] = {KoFloatInVec(0.0f), KoFloatInVec(0.0f)};
    KoFloatInVec m_fInterpolation{1.0f};

private:
    struct Run {
        BKTDynamicObject* first = nullptr; // newest
        BKTDynamicObject* last = nullptr;  // oldest
        void Add(BKTDynamicObject* model)
        {
            first = model;
            if (last == nullptr)
                last = model;
        }
    };
    // Model i of a run holding `count` models; null out of range.
    static BKTDynamicObject* Nth(const Run& run, uint32_t count, uint32_t index);
    // Every special-move and racer model, newest first.
    template <typename F> void ForEachViewable(F&& f) const;
    void QueueDraws(BKTRenderCommandManager* manager, float alpha, bool ghost);
    // The icons' share of the drawing, after the models'.
    void QueueIconDraws(BKTRenderCommandManager* manager, int32_t view, float alpha, bool ghost);
    // A model of the gadget forest's tree entered under `key`; false when
    // the forest lacks the tree.
    bool MakeOverHeadIcon(uint32_t forestHash, uint32_t treeHash, const char* name, float scale, uint32_t key,
                          uint32_t flags);
    // The shown icons placed above the racer and animated; the flash timed.
    void UpdateOverHeadIcons();
    void SwitchAll(const Run& run, bool enable);
    void SwitchObject(Render_t kind, uint32_t index, bool enable);
    void SetRevengeFlags();
    // The vehicle model's wheels, lights and banking, owned by `controls`.
    void AttachVehicleAnimation(BKTDynamicObject* model, AdditionalAnimControls& controls, bool revenge);
    // A character's look-at and banking, when its look-at block asks for a
    // controller.
    void AttachCharacterAnimation(BKTDynamicObject* model, AdditionalAnimControls& controls, const LookAtParams& lookAt);
    void SetupStandardRacerModel(BKTDynamicObject* model, const KoVector3& offset, bool lodDistances) const;
    // The animation inputs of the racer's own driving, ideal state `ideal`,
    // with the overrides applied.
    void SetLiveAnimLogicParams(const Racer& racer, uint32_t ideal, sAnimLogicParams& p) const;

    Racer* m_pRacer;
    BKTObjectFactory* m_pFactory;
    Run m_all;
    Run m_racerModels;
    Run m_passengers;
    Run m_revengeModels;
    Run m_racerEffects;
    Run m_surfaceEffects;
    BKTDynamicObject* m_pVehicleModel = nullptr;
    BKTDynamicObject* m_pDriverModel = nullptr;
    AdditionalAnimControls* m_pFirstAnimControls = nullptr;
    AdditionalAnimControls* m_pFirstRacerAnimControls = nullptr;
    AdditionalAnimControls* m_pFirstRevengeAnimControls = nullptr;
    AnimNodeGraph* m_pAnimNodeDictionary = nullptr;
    AnimStatesController* m_pAnimStatesController = nullptr;
    RacerAnimUserData* m_pAnimUserData = nullptr;
    AnimLogicUpdateParams* m_pAnimLogicParams = nullptr;
    RacerStateParams m_stateParams;
    VornAVLTree<uint32_t, OverHeadIconEntry, OverHeadIconEntry::OverHeadDefHook> m_overHeadIcons;
    BKTDynamicObject* m_pOverHeadIcon = nullptr;
    BKTDynamicObject* m_pSecondOverHeadIcon = nullptr;
    bool m_bFlashOverHeadIconOn = false;
    bool m_bFlashOverHeadIconShow = true; // the main icon is in the shown half of its flash
    float m_fFlashOverHeadIconCount = 0.0f; // seconds left of this half
};
