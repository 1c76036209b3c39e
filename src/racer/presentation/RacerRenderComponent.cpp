/*
 * Holds a racer's vehicle, driver, passenger, special-move and effect models and moves, animates
 * and queues them for drawing. Models are linked newest first, and runs (first and last model)
 * mark out each kind on that chain. Each logic step turns the racer's state into one ideal
 * animation state and gives it to the state controller, whose callback updates the flags behind
 * the next choice. The controller's active clips are then copied to the models that mirror it, and
 * preparation and draw commands are queued. Show mode bypasses the controller and plays one clip
 * directly on the models.
 */
#include "racer/presentation/RacerRenderComponent.h"

#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/random/MTRandom.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "objects/BKTRenderCommandManager.h"
#include "racer/anim/AnimStateChanged.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/CharacterProceduralAnimationComponent.h"
#include "racer/RevengeManagerBase.h"
#include "racer/presentation/VehicleProceduralAnimationComponent.h"
#include "racer/anim/AnimNode.h"
#include "racer/anim/AnimNodeGraph.h"
#include "racer/anim/AnimStatesController.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/RaceSwitches.h"

namespace {

// Level-of-detail switch distances by the number of human racers (row = that
// number - 1): the more screens share the machine, the nearer the switches.
// More than four humans use the last row.
constexpr float kLodThresholds[4][4] = {
    {20.0f, 33.0f, 46.0f, 59.0f},
    {13.0f, 26.0f, 39.0f, 52.0f},
    {10.0f, 20.0f, 30.0f, 40.0f},
    {10.0f, 20.0f, 30.0f, 40.0f},
};

constexpr float kShowBlendTime = 0.5f;

// The car viewer's blend-shape pass: it accepts every primitive and changes
// none.
class ForceBlendShaper : public IPrimitiveCallBack {
public:
    bool Apply(KoRenderPrimitive*) override { return true; }
};

// Accepts null, so optional models such as the overhead icons and the camera can be tested without
// a separate check.
bool Enabled(const BKTDynamicObject* model)
{
    return model != nullptr && (model->m_uFlags & BKTDynamicObject::kEnabled) != 0;
}

} // namespace

// Without a set-up or a graph description the constructor stops early and the racer has no
// controller. The rest of the class therefore tests the controller, graph and parameter pointers
// before using them.
RacerRenderComponent::RacerRenderComponent(Racer* racer, BKTObjectFactory* factory)
    : m_pRacer(racer), m_pFactory(factory)
{
    const RacerSetup* setup = racer->GetRacerSetup();
    if (setup == nullptr || setup->m_pAnimNodeDictionary == nullptr)
        return;
    // The set-up holds the graph's description; this racer runs its own
    // copy, so that its selectors and clip choices are its own.
    AnimNodeGraph definition;
    m_pAnimUserData = new RacerAnimUserData();
    m_pAnimNodeDictionary = new AnimNodeGraph();
    // The description is built first and copied second; the short circuit keeps CopyFrom away from
    // a graph that failed to build.
    if (!definition.BuildFrom(*setup->m_pAnimNodeDictionary) ||
        !m_pAnimNodeDictionary->CopyFrom(definition, m_pAnimUserData)) {
        DebugTTYPrint(tty::kGame, "%s: animation graph refused, no animation\n", setup->m_sName);
        // Both objects are deleted and their pointers cleared, so the destructor does not delete
        // them again and the later null tests see a racer without animation.
        delete m_pAnimNodeDictionary;
        delete m_pAnimUserData;
        m_pAnimNodeDictionary = nullptr;
        m_pAnimUserData = nullptr;
        return;
    }
    // The controller is built on this racer's graph copy, so the graph has to stay alive for as
    // long as the controller does.
    m_pAnimStatesController = new AnimStatesController(m_pAnimNodeDictionary);
    m_pAnimLogicParams = new AnimLogicUpdateParams();
    // No model has been added yet, so this call resets just the flags, the controller and the
    // state parameters.
    ResetAnimations();
}

// Frees the animation objects, the per-model controls and the icon entries. The models themselves
// are not deleted here.
RacerRenderComponent::~RacerRenderComponent()
{
    // The controller goes first because it was built on the graph, and the graph goes before the
    // user data it was copied with.
    delete m_pAnimStatesController;
    delete m_pAnimNodeDictionary;
    delete m_pAnimUserData;
    delete m_pAnimLogicParams;
    while (m_pFirstAnimControls != nullptr) {
        // The next link has to be read before its block is deleted. Each block also owns its
        // model's procedural component; the model holds just a plain pointer to it, so it must not
        // be animated after this point.
        AdditionalAnimControls* next = m_pFirstAnimControls->m_pNext;
        delete m_pFirstAnimControls->m_pProceduralAnimationComponent;
        delete m_pFirstAnimControls;
        m_pFirstAnimControls = next;
    }
    while (OverHeadIconEntry* entry = m_overHeadIcons.m_pHead) {
        // Unlinking moves the list head on, which is what ends the loop; deleting without it would
        // leave the head pointing at freed memory.
        m_overHeadIcons.Remove(entry);
        delete entry;
    }
}

// Sets offset and scale, and on request the detail distances. The scale is the set-up's factor
// times m_fModelScale: 1.2 with a model scale of 0.5 gives 0.6 on all three axes.
void RacerRenderComponent::SetupStandardRacerModel(BKTDynamicObject* model, const KoVector3& offset,
                                                   bool lodDistances) const
{
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    model->m_vOffset = offset;
    const float s = setup->m_fModelScaling.GetAsFloat() * m_fModelScale;
    model->m_vScaling = KoVector3(s, s, s);
    if (!lodDistances || model->m_pInstance == nullptr)
        return;
    const uint32_t humans = RacerRaceServices::Get().GetNumHumanRacers();
    // Two humans give row 1, and five or more give row 3. Zero is handled apart because the count
    // is unsigned, and 0 - 1 would wrap to a huge row.
    const uint32_t row = humans == 0 ? 0 : (humans > 4 ? 3 : humans - 1);
    const KoRenderTree* tree = model->m_pInstance->m_pTree;
    for (uint32_t b = 0; b < tree->m_uNumBranches; ++b) {
        const KoBranch* branch = tree->GetBranch(b);
        if (!branch->IsLod())
            continue;
        const KoLodBranch* lod = static_cast<const KoLodBranch*>(branch);
        KoLodThreshold* levels = lod->m_pThresholds.get();
        // The last threshold of a branch keeps its own value: with three thresholds, levels 0 and
        // 1 are overwritten. The second test keeps the index inside the four-column table. The
        // distances go into the tree itself, so any other instance pointing at the same tree gets
        // them too.
        for (uint32_t l = 0; l + 1 < lod->m_uNumThresholds && l < 4; ++l)
            levels[l].m_fThresholdDistance = kLodThresholds[row][l];
    }
}

// Registers the model with the factory and files it in m_all and in the run for its kind. The
// order of calls matters: ForEachViewable walks from the newest special-move model to the oldest
// racer model, so the special-move models have to be added after the racer's own.
void RacerRenderComponent::AddDynamicObject(Render_t kind, BKTDynamicObject* model)
{
    m_pFactory->AddDynamicObject(model);
    m_all.Add(model);
    // One controls block is made per model and pushed to the front, so the blocks are newest first
    // like the models. UpdateLogic and UpdateActiveAnimations depend on this when they step
    // through both lists together.
    auto* controls = new AdditionalAnimControls();
    controls->m_pNext = m_pFirstAnimControls;
    m_pFirstAnimControls = controls;
    RacerSetup* setup = m_pRacer->GetRacerSetup();
    const auto fixup = [&] {
        if (m_pAnimNodeDictionary != nullptr && model->m_pInstance != nullptr)
            m_pAnimNodeDictionary->FixupForStateController(*model->m_pInstance);
    };
    switch (kind) {
    case kVehicleModel:
        m_pVehicleModel = model;
        m_racerModels.Add(model);
        // Traffic passes false here and keeps the detail distances its tree came with.
        SetupStandardRacerModel(model, setup->m_aRacerModelParams[0].m_vModelOffset, !m_pRacer->m_bIsTraffic);
        controls->m_pAnimatedObjectParams = setup->m_apAnimatedObjectParams[0];
        // Overwritten by each vehicle, driver or passenger added, so it stays paired with the
        // newest model, the first in m_racerModels.
        m_pFirstRacerAnimControls = controls;
        fixup();
        AttachVehicleAnimation(model, *controls, false);
        ++m_uNumViewableModels;
        SetRevengeFlags();
        break;
    case kDriverModel:
        m_pDriverModel = model;
        m_racerModels.Add(model);
        SetupStandardRacerModel(model, setup->m_aRacerModelParams[1].m_vModelOffset, true);
        controls->m_pAnimatedObjectParams = setup->m_apAnimatedObjectParams[1];
        m_pFirstRacerAnimControls = controls;
        fixup();
        AttachCharacterAnimation(model, *controls, setup->m_LookAtParams[kDriverAnim - 1]);
        ++m_uNumViewableModels;
        SetRevengeFlags();
        break;
    case kPassengerModel: {
        // Slot 0 is the vehicle and slot 1 the driver, so the first passenger takes slot 2.
        // Passengers beyond Racer::kNumPassengers share the last slot. The slot is worked out
        // before the count goes up below.
        const uint32_t slot = 2 + (m_uNumPassengerModels < Racer::kNumPassengers ? m_uNumPassengerModels
                                                                                 : Racer::kNumPassengers - 1);
        m_racerModels.Add(model);
        // A passenger is in two runs at once: m_racerModels for movement and drawing preparation,
        // and m_passengers for look-up by index.
        m_passengers.Add(model);
        SetupStandardRacerModel(model, setup->m_aRacerModelParams[2].m_vModelOffset, true);
        controls->m_pAnimatedObjectParams = setup->m_apAnimatedObjectParams[slot];
        m_pFirstRacerAnimControls = controls;
        fixup();
        AttachCharacterAnimation(model, *controls, setup->m_LookAtParams[slot - 1]);
        ++m_uNumPassengerModels;
        ++m_uNumViewableModels;
        break;
    }
    // Special-move models get no graph fix-up and no procedural component here. They use the
    // driver's model offset, parameter entry 1.
    case kRevengeModel:
        m_revengeModels.Add(model);
        m_uFlags |= kRevengeModelsOn;
        SetupStandardRacerModel(model, setup->m_aRacerModelParams[1].m_vModelOffset, true);
        m_pFirstRevengeAnimControls = controls;
        ++m_uNumRevengeModels;
        ++m_uNumViewableModels;
        break;
    // Effects join m_all, so QueueDraws draws them, but FindObject does not know their kinds and
    // returns null for them.
    case kRacerEffect:
        m_racerEffects.Add(model);
        break;
    case kSurfaceEffect:
        m_surfaceEffects.Add(model);
        break;
    }
}

// The controls block owns the new component and the destructor frees it through that block; the
// model just borrows the pointer.
void RacerRenderComponent::AttachVehicleAnimation(BKTDynamicObject* model, AdditionalAnimControls& controls,
                                                  bool revenge)
{
    auto* component = new VehicleProceduralAnimationComponent();
    controls.m_pProceduralAnimationComponent = component;
    VehicleProceduralAnimationComponent::SetupData data{m_pRacer, revenge};
    component->Setup(model, &data);
    model->m_pProceduralAnimator = component;
}

void RacerRenderComponent::AttachCharacterAnimation(BKTDynamicObject* model, AdditionalAnimControls& controls,
                                                    const LookAtParams& lookAt)
{
    // A character whose set-up does not use the look-at controller gets no procedural component at
    // all, rather than an idle one.
    if (!lookAt.bUseLookAtController)
        return;
    auto* component = new CharacterProceduralAnimationComponent();
    controls.m_pProceduralAnimationComponent = component;
    CharacterProceduralAnimationComponent::SetupData data{m_pRacer, &lookAt};
    component->Setup(model, &data);
    component->SetSpinalControl(CharacterProceduralAnimationComponent::kSpinalControl0);
    model->m_pProceduralAnimator = component;
}

// Vehicles and characters store their animator in the same base pointer, so the type is checked
// before the cast. Null comes back for a null model, a model without an animator, or one with
// another type.
CharacterProceduralAnimationComponent* RacerRenderComponent::FindCharacterAnimation(BKTDynamicObject* model)
{
    BaseProceduralAnimationComponent* c = model != nullptr ? model->m_pProceduralAnimator : nullptr;
    return c != nullptr && c->GetType() == CharacterProceduralAnimationComponent::kType
               ? static_cast<CharacterProceduralAnimationComponent*>(c)
               : nullptr;
}

// Records which phases of the special move the graph can animate: child 0 stands for the cutscene,
// child 1 for the ending, and children from 2 on for play. A child counts when it has at least one
// frame. Flags are added and not cleared, so the second call, made for the driver, cannot undo
// what the vehicle's call found.
void RacerRenderComponent::SetRevengeFlags()
{
    if (m_pAnimNodeDictionary == nullptr)
        return;
    const AnimNode* node = m_pAnimNodeDictionary->FindByState(kStateRevenge);
    if (node == nullptr)
        return;
    const auto animated = [&](uint32_t i) {
        const AnimNode* child = node->GetChildNode(i);
        return child != nullptr && child->GetNumFrames() >= 1;
    };
    if (animated(0))
        m_uFlags |= kRevengeInCutscene;
    if (animated(1))
        m_uFlags |= kRevengeInEnding;
    for (uint32_t i = 2; i < node->GetNumChildren(); ++i)
        if (animated(i))
            m_uFlags |= kRevengeInPlay;
}

BKTDynamicObject* RacerRenderComponent::Nth(const Run& run, uint32_t count, uint32_t index)
{
    // Also catches a count of 0, for which count - 1 below would wrap.
    if (index >= count)
        return nullptr;
    // The run is newest first: model `index` is count - 1 - index steps in.
    BKTDynamicObject* model = run.first;
    // With three models, index 0 takes two steps to reach the oldest, and index 2 takes none and
    // returns the newest.
    for (uint32_t i = count - 1; i > index && model != nullptr; --i)
        model = model->m_pNext;
    return model;
}

// The index matters for passengers and special-move models and is ignored for the vehicle and the
// driver, which have one model each.
BKTDynamicObject* RacerRenderComponent::FindObject(Render_t kind, uint32_t index) const
{
    switch (kind) {
    case kVehicleModel:
        return m_pVehicleModel;
    case kDriverModel:
        return m_pDriverModel;
    case kPassengerModel:
        return Nth(m_passengers, m_uNumPassengerModels, index);
    case kRevengeModel:
        return Nth(m_revengeModels, m_uNumRevengeModels, index);
    default:
        return nullptr;
    }
}

// Switches every model from first to last inclusive. The end test comes after the work because the
// last model's link may lead on to models of another run; stopping at null alone would switch
// those too. The loop has no null test, hence the early return for an empty run.
void RacerRenderComponent::SwitchAll(const Run& run, bool enable)
{
    if (run.first == nullptr)
        return;
    for (BKTDynamicObject* model = run.first;; model = model->m_pNext) {
        if (enable)
            model->Enable();
        else
            model->Disable();
        if (model == run.last)
            break;
    }
}

void RacerRenderComponent::EnableObject(Render_t kind, uint32_t index) { SwitchObject(kind, index, true); }

void RacerRenderComponent::DisableObject(Render_t kind, uint32_t index) { SwitchObject(kind, index, false); }

// An index that finds no model means the whole set for passengers and special-move models: with
// two passengers, index 2 switches both. For the other kinds a missing model is ignored.
void RacerRenderComponent::SwitchObject(Render_t kind, uint32_t index, bool enable)
{
    if (BKTDynamicObject* model = FindObject(kind, index); model != nullptr) {
        if (enable)
            model->Enable();
        else
            model->Disable();
    } else if (kind == kPassengerModel) {
        SwitchAll(m_passengers, enable);
    } else if (kind == kRevengeModel) {
        // Changed just when the whole set is switched, even if that set is empty. UpdateLogic and
        // ResetDynamicObjectAnimationControls read it, so switching one special-move model on its
        // own does not change how they treat the set.
        m_uFlags = enable ? m_uFlags | kRevengeModelsOn : m_uFlags & ~kRevengeModelsOn;
        SwitchAll(m_revengeModels, enable);
    }
}

void RacerRenderComponent::MakeObjectVisible(Render_t kind, uint32_t index)
{
    if (BKTDynamicObject* model = FindObject(kind, index); model != nullptr)
        model->m_uFlags &= ~BKTDynamicObject::kHidden;
}

// Hiding is separate from disabling: a hidden model still counts as enabled, so it goes on being
// moved, animated and queued by this class. Unlike SwitchObject, an index without a model does
// nothing here.
void RacerRenderComponent::MakeObjectInvisible(Render_t kind, uint32_t index)
{
    if (BKTDynamicObject* model = FindObject(kind, index); model != nullptr)
        model->m_uFlags |= BKTDynamicObject::kHidden;
}

// Calls f on the special-move models and then the racer's own in one walk, relying on the second
// run following the first on the chain. Whatever is linked between them is visited too. Without
// any racer model nothing is visited, even if special-move models exist.
template <typename F> void RacerRenderComponent::ForEachViewable(F&& f) const
{
    BKTDynamicObject* first = m_revengeModels.first != nullptr ? m_revengeModels.first : m_racerModels.first;
    if (first == nullptr || m_racerModels.last == nullptr)
        return;
    for (BKTDynamicObject* model = first; model != nullptr; model = model->m_pNext) {
        f(model);
        if (model == m_racerModels.last)
            break;
    }
}

// The factor replaces the earlier one instead of multiplying it: 2 followed by 0.5 leaves half the
// set-up's scale. It is stored so that models added later get it through SetupStandardRacerModel.
void RacerRenderComponent::SetModelScale(float factor)
{
    m_fModelScale = factor;
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    const float s = (setup != nullptr ? setup->m_fModelScaling.GetAsFloat() : 1.0f) * factor;
    ForEachViewable([&](BKTDynamicObject* model) { model->m_vScaling = KoVector3(s, s, s); });
}

// The lists are stacked by moving row on by each call's result plus one blank row: a list starting
// at row 5 that returns 3 puts the next at row 9. Disabled models take no space.
void RacerRenderComponent::RenderAnimLists(int column, int row) const
{
    ForEachViewable([&](BKTDynamicObject* model) {
        if ((model->m_uFlags & BKTDynamicObject::kEnabled) != 0)
            row += static_cast<int>(model->RenderAnimList(column, row)) + 1;
    });
}

// Fills out with the oldest models first and returns how many were written. When there are more
// models than max, the newest are left out.
uint32_t RacerRenderComponent::GetShadowModels(bool revenge, KoRaceShadowModel* out, uint32_t max) const
{
    const Run& run = revenge ? m_revengeModels : m_racerModels;
    // The run is newest first: count it, then fill from the end.
    uint32_t count = 0;
    for (const BKTDynamicObject* model = run.first; model != nullptr; model = model->m_pNext) {
        ++count;
        if (model == run.last)
            break;
    }
    const uint32_t taken = count < max ? count : max;
    uint32_t index = count;
    for (BKTDynamicObject* model = run.first; model != nullptr && index > 0; model = model->m_pNext) {
        // Counting down from the total turns the newest-first run round. With five models and max
        // 3, indices 4 and 3 are skipped, and 2, 1 and 0 are written.
        if (--index < taken)
            out[index] = {model->m_pInstance, (model->m_uFlags & BKTDynamicObject::kEnabled) != 0};
        if (model == run.last)
            break;
    }
    return taken;
}

// Disabled models are passed over and keep their old position, so a model enabled afterwards stays
// there until its next update.
void RacerRenderComponent::ResetPosition(const KoVector3& position, const KoQuaternion& rotation)
{
    ForEachViewable([&](BKTDynamicObject* model) {
        if (Enabled(model))
            model->UpdatePosition(position, rotation, true);
    });
}

// Brings one model's matrices up to date at once, outside the usual queued preparation, so that
// something attached to it can use them. The racer's position has to be applied first, because the
// bone transforms are worked out from it.
void RacerRenderComponent::UpdateModelMatricesForAttachedItem(Render_t kind, uint32_t index, bool)
{
    BKTDynamicObject* model = FindObject(kind, index);
    if (model == nullptr)
        return;
    model->UpdatePosition(m_pRacer->GetPositionForModels(), m_pRacer->GetRotationForModels(), false);
    if (RaceSwitches::g_bUseLogicBones) {
        model->CalcLogicBonesWorldTransforms();
        return;
    }
    // The whole flag word is saved and put back, so procedural animation is off for this extra
    // preparation alone, and any flag changed during it is restored as well.
    const uint32_t flags = model->m_uFlags;
    model->m_uFlags &= ~BKTDynamicObject::kProcedural;
    model->PrepareForRendering(KoFloatInVec(1.0f), 2);
    model->m_uFlags = flags;
}

void RacerRenderComponent::OverrideModelOffsets(bool override, const KoVector3& offset)
{
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    ForEachViewable([&](BKTDynamicObject* model) {
        if (override)
            model->m_vOffset = offset;
        else
            model->m_vOffset = setup->m_aRacerModelParams[model == m_pVehicleModel ? 0 : 1].m_vModelOffset;
    });
}

void RacerRenderComponent::ResetDynamicObjectAnimationControls()
{
    const RacerSetup* setup = m_pRacer->GetRacerSetup();
    if (setup == nullptr)
        return;
    // Set-up model flags: bit 0x1 keeps the animator from the pose, 0x4
    // the procedural animation, 0x8 the parent's scale; 0x10 hides a
    // passenger until the graph shows it.
    const auto reset = [](BKTDynamicObject* model, uint32_t flags, bool character) {
        // Changes one bit and leaves the others alone, so states such as kHidden survive the
        // reset.
        const auto set = [&](uint32_t bit, bool on) { model->m_uFlags = on ? model->m_uFlags | bit : model->m_uFlags & ~bit; };
        set(BKTDynamicObject::kAnimatorPrepare, (flags & 0x1) == 0);
        set(BKTDynamicObject::kProcedural, (flags & 0x4) == 0);
        set(BKTDynamicObject::kIgnoreFrameBounds, true);
        // The vehicle passes false, so its parent-scale bit is left as it was.
        if (character)
            set(BKTDynamicObject::kNoParentScale, (flags & 0x8) != 0);
    };
    if (m_pVehicleModel != nullptr) {
        m_pVehicleModel->Enable();
        reset(m_pVehicleModel, setup->m_aRacerModelParams[0].m_uFlags, false);
    }
    if (m_pDriverModel != nullptr) {
        m_pDriverModel->Enable();
        reset(m_pDriverModel, setup->m_aRacerModelParams[1].m_uFlags, true);
    }
    uint32_t passenger = 0;
    for (BKTDynamicObject* model = m_passengers.first; model != nullptr; model = model->m_pNext, ++passenger) {
        const uint32_t flags = setup->GetPassengerModelFlags(passenger);
        if ((flags & 0x10) != 0)
            model->Disable();
        else
            model->Enable();
        reset(model, flags, true);
        if (model == m_passengers.last)
            break;
    }
    // The special-move models take procedural animation by the set-up's
    // switches, indexed from the move's vehicle model: the vehicle model
    // itself (index 0) always, others when allowed; an index outside the
    // switches allows none.
    const RevengeParams& revenge = setup->m_RevengeParams;
    int32_t index = static_cast<int32_t>(m_uNumRevengeModels) - 1 - revenge.iRevengeVehicleModel;
    for (BKTDynamicObject* model = m_revengeModels.first; model != nullptr; model = model->m_pNext, ++index) {
        // Special-move models follow the stored switch instead of being enabled outright like the
        // vehicle and driver, so a reset does not bring back a set that was switched off.
        if ((m_uFlags & kRevengeModelsOn) != 0)
            model->Enable();
        else
            model->Disable();
        const bool allowed = index >= 0 && index < static_cast<int32_t>(kNumRevengeModels) &&
                             (index == 0 || revenge.abRevengeModelAllowProceduralAnimation[index]);
        model->m_uFlags |= BKTDynamicObject::kAnimatorPrepare | BKTDynamicObject::kIgnoreFrameBounds;
        model->m_uFlags = allowed ? model->m_uFlags | BKTDynamicObject::kProcedural
                                  : model->m_uFlags & ~BKTDynamicObject::kProcedural;
        if (model == m_revengeModels.last)
            break;
    }
}

// Puts one model in its rest pose for the car viewer. It leaves the model enabled with both the
// animator and procedural bits cleared; ResetDynamicObjectAnimationControls sets them again from
// the set-up.
void RacerRenderComponent::SetupForCarViewer(Render_t kind, uint32_t index, uint32_t blendShape)
{
    BKTDynamicObject* model = FindObject(kind, index);
    if (model == nullptr)
        return;
    // A blend-shape level visits every primitive of the model's tree; the
    // shaper takes each one as it is.
    if (blendShape > 0 && model->m_pInstance != nullptr && model->m_pInstance->m_pTree != nullptr) {
        ForceBlendShaper shaper;
        model->m_pInstance->m_pTree->ForAllPrimitives(shaper);
    }
    model->CeaseAllAnimations();
    model->ResetAllMatrices();
    // One preparation with procedural animation and without the animator
    // leaves the rest pose with the procedural touches applied once.
    model->m_uFlags = (model->m_uFlags | BKTDynamicObject::kProcedural | kModelCarViewerSetup) &
                      ~BKTDynamicObject::kAnimatorPrepare;
    model->Enable();
    // Attaching a character turned spinal control on, so it has to go off before the preparation
    // below or it could bend the rest pose.
    if (CharacterProceduralAnimationComponent* character = FindCharacterAnimation(model); character != nullptr)
        character->SetSpinalControl(CharacterProceduralAnimationComponent::kSpinalControlOff);
    model->PrepareForRendering(KoFloatInVec(1.0f), 0);
    // Cleared right after the single preparation, so later ones do not apply procedural movement
    // on top of the pose. The car viewer bit stays set until the post-animation update is done.
    model->m_uFlags &= ~BKTDynamicObject::kProcedural;
    if (model->m_pInstance != nullptr)
        model->m_pInstance->PostAnimationUpdate();
    model->m_uFlags &= ~kModelCarViewerSetup;
}

// Returns to controller-driven animation with nothing playing. Clearing kReactionPlaying matters
// because the callback that normally clears it may not come for a reaction cut off here, and
// CalcCanPlayReaction would go on refusing.
void RacerRenderComponent::ResetAnimations()
{
    m_uFlags &= ~(kShowMode | kReactionPlaying);
    if (m_pAnimStatesController != nullptr)
        m_pAnimStatesController->Reset();
    m_stateParams.Reset();
    if (m_all.first == nullptr)
        return;
    for (BKTDynamicObject* model = m_all.first; model != nullptr; model = model->m_pNext) {
        model->CeaseAllAnimations();
        model->ResetProceduralAnimator();
        if (model == m_all.last)
            break;
    }
}

void RacerRenderComponent::ShowAnimation(uint32_t animHash, uint32_t loopCount)
{
    ResetAnimations();
    // Has to follow ResetAnimations, which clears this flag. While it is set, the state controller
    // is not updated and the models run their own clips.
    m_uFlags |= kShowMode;
    for (BKTDynamicObject* model = m_all.first; model != nullptr; model = model->m_pNext) {
        if (Enabled(model))
            model->PlayAnimation(animHash, 1.0f, kShowBlendTime, loopCount, 0.0f);
        if (model == m_all.last)
            break;
    }
}

// The array needs a hash for each special-move model, up to kNumRevengeModels; hash i goes to the
// model that FindObject returns for index i.
void RacerRenderComponent::PlayAnimationOnRevengeModels(const uint32_t* animHashes, float speed, float blendTime,
                                                        uint32_t loopCount)
{
    const AdditionalAnimControls* controls = m_pFirstRevengeAnimControls;
    for (uint32_t i = 0; i < m_uNumRevengeModels && i < kNumRevengeModels; ++i) {
        if (controls == nullptr || (controls->m_uiOverrideFlags & kOverrideOwnClip) == 0)
            PlayAnimationOnSingleRevengeModel(animHashes[i], speed, blendTime, loopCount, i);
        controls = controls != nullptr ? controls->m_pNext : nullptr;
    }
}

void RacerRenderComponent::PlayAnimationOnSingleRevengeModel(uint32_t animHash, float speed, float blendTime,
                                                             uint32_t loopCount, uint32_t index)
{
    BKTDynamicObject* model = FindObject(kRevengeModel, index);
    // A hash for "none" leaves the model's current clip alone. Models that mirror the controller
    // are refused, since their clips come from UpdateActiveAnimations.
    if (model != nullptr && animHash != kHashLowerNone && (model->m_uFlags & kModelMirrorsController) == 0)
        model->PlayAnimation(animHash, speed, blendTime, loopCount, 0.0f);
}

// Sets the loop count to 0 on every enabled model and, when restart is true, rewinds those that
// have stopped and runs them at normal speed. The result is true when at least one was restarted,
// and false outside show mode.
bool RacerRenderComponent::SynchroniseShowAnimations(bool restart)
{
    if ((m_uFlags & kShowMode) == 0)
        return false;
    bool restarted = false;
    for (BKTDynamicObject* model = m_all.first; model != nullptr; model = model->m_pNext) {
        if (Enabled(model)) {
            model->SetAnimLoopCount(0);
            if (restart && !model->IsAnimating()) {
                model->SetAnimFrame(0.0f);
                model->SetAnimSpeed(1.0f);
                restarted = true;
            }
        }
        if (model == m_all.last)
            break;
    }
    return restarted;
}

// The flag goes up only if the controller accepts the node, and comes down when the additive state
// ends or on a reset. This method does not check for a reaction already playing;
// CalcCanPlayReaction answers that.
bool RacerRenderComponent::PlayReaction(uint32_t nodeHash)
{
    if (m_pAnimStatesController == nullptr || !m_pAnimStatesController->PlayAdditiveState(nodeHash))
        return false;
    m_uFlags |= kReactionPlaying;
    return true;
}

bool RacerRenderComponent::CalcCanPlayReaction() const
{
    if ((m_uFlags & kReactionPlaying) != 0 || m_pAnimStatesController == nullptr)
        return false;
    // Tests the state the controller is really in, not the ideal one, so a reaction waits until
    // any landing or collision state has given way to forward movement.
    return m_pAnimStatesController->m_uCurrStateId == kStateMovement;
}

// Takes the first layered clip the controller has active and looks its name up in the vehicle's
// tree. A missing vehicle, tree, clip or name gives "None", so the caller never gets null.
const char* RacerRenderComponent::GetReactionName() const
{
    if ((m_uFlags & kReactionPlaying) == 0 || m_pAnimStatesController == nullptr)
        return "None";
    const AnimStatesController& controller = *m_pAnimStatesController;
    const ActiveAnimation* layered = nullptr;
    for (uint32_t i = 0; i < controller.GetNumActiveAnimations() && layered == nullptr; ++i)
        if (controller.GetActiveAnimation(i).IsLayered())
            layered = &controller.GetActiveAnimation(i);
    const KoRenderInstance* instance = m_pVehicleModel != nullptr ? m_pVehicleModel->m_pInstance : nullptr;
    const char* name = layered != nullptr && instance != nullptr && instance->m_pTree != nullptr
                           ? instance->m_pTree->GetAnimNameByHash(layered->m_uAnimationHash)
                           : nullptr;
    return name != nullptr ? name : "None";
}

bool RacerRenderComponent::IsFlagTurnedOn(uint32_t nodeFlag) const
{
    return m_pAnimStatesController != nullptr && m_pAnimStatesController->IsFlagTurnedOn(nodeFlag);
}

bool RacerRenderComponent::HasAnimNodeForState(uint32_t state) const
{
    return m_pAnimNodeDictionary != nullptr && m_pAnimNodeDictionary->FindByState(state) != nullptr;
}

// The tests run from highest to lowest priority and the first match wins, so their order is the
// rule: a racer that is both stalling and airborne gets the stall state, not the jump.
BaseStates_t RacerRenderComponent::CalcAnimationState() const
{
    const Racer& racer = *m_pRacer;
    const RacerStateParams& state = m_stateParams;
    // A special-move mode counts just when the graph has clips for it; otherwise the racer falls
    // through to the ordinary states. With none of the flags set, the revenge manager is not
    // touched.
    if ((m_uFlags & (kRevengeInCutscene | kRevengeInPlay | kRevengeInEnding)) != 0) {
        const eRevengeMode_t mode = racer.m_pRevengeManager->m_eRevengeMode;
        if ((mode == kRevengeCutscene && (m_uFlags & kRevengeInCutscene) != 0) ||
            (mode == kRevengePlaying && (m_uFlags & kRevengeInPlay) != 0) ||
            (mode == kRevengeEnding && (m_uFlags & kRevengeInEnding) != 0))
            return kStateRevenge;
    }
    if (state.m_bIsOnPodium)
        return kStatePodium;
    if (state.m_bIsApplauding)
        return kStateApplaud;
    // Holds the collision clip's number from 0 up, with -1 for none, so 0 is a real collision.
    if (state.m_iLargeCollision >= 0)
        return kStateCollision;
    if ((racer.m_uDisabledFlags & 0x1) != 0)
        return kStateDance;
    if ((racer.m_uDisabledFlags & 0x4) != 0)
        return kStateDisabled;
    // The second test holds the state after the racer has stopped landing, until the callback
    // reports that the landing clip has ended.
    if (racer.IsLanding() || state.m_bPlayingLanding)
        return kStateLand;
    if (racer.m_eShuntCollDir != Racer::kShuntCollDir_Unknown && !racer.IsReversing())
        return kStateShunt;
    if (racer.GetIsStalling())
        return kStateStall;
    // Comes before the stunt, jump and boost tests, so a racer counted as stopped idles even if
    // one of those also holds.
    if (racer.GetRacerSetup()->CheckIfStopped(racer.m_fSpeed))
        return RacerRaceServices::Get().IsPreRaceBuildup() ? kStateStartLineIdle : kStateRaceIdle;
    if (racer.m_bIsInStunt)
        return kStateStunt;
    if (racer.m_uWheelieStuntCount != 0)
        return kStateWheelieStunt;
    if (racer.IsAirborne())
        return kStateJump;
    if (const_cast<Racer&>(racer).IsPlayIntoBoostAnim())
        return kStateBoost;
    if (state.m_bPlayingMiniBoost)
        return kStateMiniBoost;
    return racer.IsReversing() ? kStateReverseMovement : kStateMovement;
}

void RacerRenderComponent::UpdateActiveAnimationStates()
{
    Racer& racer = *m_pRacer;
    RacerStateParams& state = m_stateParams;
    // Acts on the start of a boost only. m_bIsMiniBoosting follows the boost itself while
    // m_bPlayingMiniBoost is the request for the clip; when the callback drops the request, a
    // boost still running does not raise it again.
    if (racer.IsPlayIntoMiniBoostAnim()) {
        if (!state.m_bIsMiniBoosting) {
            state.m_bIsMiniBoosting = true;
            state.m_bPlayingMiniBoost = true;
        }
    } else {
        state.m_bIsMiniBoosting = false;
    }
    // Uses the same start-only pattern: an m_eLargeCollision of 1 becomes clip 0. The callback
    // puts the number back to -1 when the clip ends, and m_bIsLargeCollision stops the same
    // collision from starting it again.
    if (racer.m_fCollisionTimer > 0.0f && racer.m_bLargeCollision) {
        if (!state.m_bIsLargeCollision) {
            state.m_bIsLargeCollision = true;
            state.m_iLargeCollision = static_cast<int32_t>(racer.m_eLargeCollision) - 1;
        }
    } else {
        state.m_bIsLargeCollision = false;
        state.m_iLargeCollision = -1;
    }
    // Has to come after the two blocks above, because it reads the mini-boost request and the
    // collision number they set.
    const BaseStates_t ideal = CalcAnimationState();
    if (m_pAnimLogicParams == nullptr)
        return;
    AnimLogicUpdateParams& params = *m_pAnimLogicParams;
    params.m_pRacer = &racer;
    params.m_pRacerSetup = racer.GetRacerSetup();
    params.m_pControlData = &racer.m_PackedControlData;
    // A ghost car moves as it was recorded, its animation inputs included.
    const bool recorded = racer.m_bIsGhostCar && racer.GetGhostData() != nullptr &&
                          RacerRaceServices::Get().PlaybackGhostAnimation(*racer.GetGhostData(), params);
    // Also covers a ghost car whose playback returns false: it is animated from its live state
    // instead.
    if (!recorded)
        SetLiveAnimLogicParams(racer, ideal, params.m_Params);
    // The racer is passed as the callback's user pointer, and the callback finds this component
    // again through it.
    if (m_pAnimStatesController != nullptr)
        m_pAnimStatesController->Update(params, &AnimStateChangeCallback, &racer);
}

void RacerRenderComponent::SetLiveAnimLogicParams(const Racer& racer, uint32_t ideal, sAnimLogicParams& p) const
{
    p.SetIdealStateId(ideal);
    // The animation id is written here for the special move alone. In other states it keeps the
    // value the callback chose for a landing, stunt or collision, which this per-step refresh
    // would otherwise wipe out.
    if (ideal == kStateRevenge)
        p.SetAnimationId(racer.m_revengeAnimationControl.m_uAnimationId);
    p.SetSpeed(racer.m_fSpeed.GetAsFloat());
    p.SetSteering(racer.m_pControl != nullptr ? racer.m_pControl->m_ControlData.GetLeftRightFloat()
                                              : 0.0f);
    p.SetIsReversing(racer.IsReversing());
    p.SetShuntDirection(racer.m_eShuntCollDir);
    p.SetShuntSeverity(racer.m_eShuntCollSeverity);
    p.SetWheelyStuntCount(racer.m_uWheelieStuntCount);
    const float drift = racer.m_fDriftAmount.GetAsFloat();
    // Drift is signed by side: an amount of 0.6 becomes -0.6 to the left and 0.6 to the right. Any
    // other drift state gives 0.
    p.SetDrifting(racer.m_eDriftState == kDriftingLeft    ? -drift
                  : racer.m_eDriftState == kDriftingRight ? drift
                                                          : 0.0f,
                  racer.m_eDriftState);
    // The overrides come last so that they replace the live steering and drift set above. They do
    // not affect a ghost car playing recorded inputs, as this method is not called for it.
    if ((m_uiAnimLogicOverrideFlags & 0x1) != 0)
        p.SetSteering(m_fvAnimLogicOverrideValues[0].GetAsFloat());
    if ((m_uiAnimLogicOverrideFlags & 0x2) != 0)
        p.SetDrifting(m_fvAnimLogicOverrideValues[1].GetAsFloat(), racer.m_eDriftState);
}

// Keeps the state parameters in step with what the controller really plays. Changes of clip choice
// and playing-to-end notices skip that bookkeeping but are still passed on to the racer at the
// end.
void RacerRenderComponent::AnimStateChangeCallback(void* user, const AnimStateChanged* change)
{
    Racer* racer = static_cast<Racer*>(user);
    RacerRenderComponent* self = racer->m_pRenderComponent;
    if (self != nullptr && (change->m_uFlags & (AnimStateChanged::kChoiceChanged | AnimStateChanged::kPlayingToEnd)) == 0) {
        RacerStateParams& state = self->m_stateParams;
        const uint32_t from = change->m_uFromState;
        const uint32_t to = change->m_uToState;
        sAnimLogicParams& p = self->m_pAnimLogicParams->m_Params;
        if ((change->m_uFlags & AnimStateChanged::kEnded) != 0) {
            // The end of the additive state frees the slot for the next reaction.
            if (from == to && to == kStateAdditive)
                self->m_uFlags &= ~kReactionPlaying;
            else if (from == to && to == kStateLand)
                state.m_bPlayingLanding = false;
            else if (from == to && to == kStateCollision)
                state.m_iLargeCollision = -1;
            else if (from != to && to == kStateMiniBoost)
                state.m_bPlayingMiniBoost = false;
        } else if ((change->m_uFlags & AnimStateChanged::kStateChanged) != 0) {
            if (from == to && to == kStateLand) {
                state.m_bPlayingLanding = true;
                const FlightParams& flight = racer->GetRacerSetup()->m_FlightParams;
                // Strict: a landing exactly at a threshold takes the softer clip.
                const float speed = racer->m_fLandingSpeed.GetAsFloat();
                // Descent speeds are compared as signed values, the lower the harder. With
                // thresholds of -20 for hard and -10 for medium, -25 gives clip 2, -15 gives clip
                // 1, and exactly -10 gives clip 0.
                p.SetAnimationId(speed < flight.fLandHardDescentSpeed.GetAsFloat()     ? 2
                                 : speed < flight.fLandMediumDescentSpeed.GetAsFloat() ? 1
                                                                          : 0);
            } else if (from == to && to == kStateStunt) {
                // Presentation only: the draw stream keeps the race's own stream untouched.
                p.SetAnimationId(RandDraw.getRandMT_uint32_t() % 3);
            } else if (from == to && to == kStateCollision) {
                // The mask keeps the low four bits, so the signed number is passed on as an id
                // from 0 to 15.
                p.SetAnimationId(static_cast<uint32_t>(state.m_iLargeCollision) & 0xF);
            } else if (from == to && to == kStateMiniBoost) {
                // The request has done its work once the state starts. Dropping it here does not
                // cause a restart, because m_bIsMiniBoosting stays set for as long as the boost
                // lasts.
                state.m_bPlayingMiniBoost = false;
            } else if (from != to && state.m_bPlayingMiniBoost && to != kStateMiniBoost &&
                       self->m_pAnimStatesController->m_uCurrStateId != kStateMiniBoost) {
                // Drops a request that another state has overtaken, so the mini-boost clip does
                // not turn up late, after the boost it belonged to.
                state.m_bPlayingMiniBoost = false;
            }
        }
    }
    racer->AnimStateChange(change);
}

// Runs in a fixed order: animation state first, then position, then the procedural movement that
// builds on both, and the overhead icons last, once the models have moved.
void RacerRenderComponent::UpdateLogic()
{
    if ((m_uFlags & kShowMode) != 0) {
        for (BKTDynamicObject* model = m_racerModels.first; model != nullptr; model = model->m_pNext) {
            if (Enabled(model))
                model->UpdateAnimation();
            if (model == m_racerModels.last)
                break;
        }
    } else {
        UpdateActiveAnimationStates();
    }
    const KoVector3& p = m_pRacer->GetPositionForModels();
    const KoQuaternion& q = m_pRacer->GetRotationForModels();
    for (BKTDynamicObject* model = m_racerModels.first; model != nullptr; model = model->m_pNext) {
        if (Enabled(model)) {
            model->UpdatePosition(p, q, false);
            model->UpdateProceduralAnimator();
        }
        if (model == m_racerModels.last)
            break;
    }
    if ((m_uFlags & kRevengeModelsOn) != 0 && m_revengeModels.first != nullptr) {
        AdditionalAnimControls* controls = m_pFirstRevengeAnimControls;
        // Models and controls advance together, since the override bits of each block belong to
        // the model at the same step. The walk ends at whichever list runs out first.
        for (BKTDynamicObject* model = m_revengeModels.first; model != nullptr && controls != nullptr;
             model = model->m_pNext, controls = controls->m_pNext) {
            if (Enabled(model)) {
                // A model with this override is left where it is instead of being carried along
                // with the racer.
                if ((controls->m_uiOverrideFlags & kOverrideOwnPosition) == 0)
                    model->UpdatePosition(p, q, false);
                // A model that mirrors the controller gets its clips in UpdateActiveAnimations, so
                // it is not advanced on its own here.
                if ((model->m_uFlags & kModelMirrorsController) == 0)
                    model->UpdateAnimation();
                model->UpdateProceduralAnimator();
            }
            if (model == m_revengeModels.last)
                break;
        }
    }
    UpdateOverHeadIcons();
}

// Works once per activation: a disabled camera is enabled, updated and prepared straight away, so
// it has a pose before it is first used. An enabled camera returns at the top.
void RacerRenderComponent::UpdateAnimatingCamera(BKTDynamicObject* camera) const
{
    if (camera == nullptr || Enabled(camera))
        return;
    camera->Enable();
    camera->Update(true);
    camera->PrepareForRendering(KoFloatInVec(1.0f), 0);
}

void RacerRenderComponent::UpdateActiveAnimations()
{
    if ((m_uFlags & kShowMode) != 0 || m_pAnimStatesController == nullptr)
        return;
    // The controller's list has to be refreshed before the loop copies it, or the models would
    // show the previous clips.
    m_pAnimStatesController->UpdatePlayingAnimationList();
    const bool revenge = m_revengeModels.first != nullptr;
    // With special-move models present, the walk starts at them and runs on into the racer's own;
    // the controls list continues across in the same way, being linked in the same order.
    BKTDynamicObject* model = revenge ? m_revengeModels.first : m_racerModels.first;
    AdditionalAnimControls* controls = revenge ? m_pFirstRevengeAnimControls : m_pFirstRacerAnimControls;
    for (; model != nullptr && controls != nullptr; model = model->m_pNext, controls = controls->m_pNext) {
        if (Enabled(model) && (model->m_uFlags & kModelMirrorsController) != 0)
            model->UpdateActiveAnimations(m_pAnimStatesController, controls->m_pAnimatedObjectParams);
        if (model == m_racerModels.last)
            break;
    }
    if (m_pRacer->m_pCamera != nullptr && IsAnimatingCamera())
        m_pRacer->m_pCamera->UpdateActiveAnimations(m_pAnimStatesController, nullptr);
}

void RacerRenderComponent::AddPrepareForRenderingCommands(BKTRenderCommandManager* manager,
                                                         const KoFloatInVec& interpolation)
{
    // Stored in a member because the queued commands are given its address; the argument may be
    // gone by the time they run.
    m_fInterpolation = interpolation;
    ForEachViewable([&](BKTDynamicObject* model) {
        if (Enabled(model))
            manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering,
                                &BKTDynamicObject::PrepareForRenderingCommand, model, &m_fInterpolation);
    });
    // A disabled first icon, or the hidden half of its flash, also holds back the second icon.
    if (!Enabled(m_pOverHeadIcon) || !m_bFlashOverHeadIconShow)
        return;
    manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering, &BKTDynamicObject::PrepareForRenderingCommand,
                        m_pOverHeadIcon, &m_fInterpolation);
    if (Enabled(m_pSecondOverHeadIcon))
        manager->AddCommand(BKTRenderCommandManager::kPrepareForRendering,
                            &BKTDynamicObject::PrepareForRenderingCommand, m_pSecondOverHeadIcon, &m_fInterpolation);
}

void RacerRenderComponent::AddRenderCommands(BKTRenderCommandManager* manager)
{
    QueueDraws(manager, 1.0f, false);
}

void RacerRenderComponent::AddRenderGhostCommands(BKTRenderCommandManager* manager, float alpha)
{
    QueueDraws(manager, alpha, true);
}

// Queues a draw for each enabled model in m_all, effects included, that is not switched off in the
// current view, and then the icons.
void RacerRenderComponent::QueueDraws(BKTRenderCommandManager* manager, float alpha, bool ghost)
{
    RacerRaceServices& race = RacerRaceServices::Get();
    const int32_t view = race.GetCurrentView();
    // A poltergeist shows only to the one who drives it.
    if (m_pRacer->m_bPoltergeist && race.GetViewNumber(*m_pRacer) != view)
        return;
    // The ghost commands are given this member's address, not a copy, so a later call changes the
    // alpha for any that have not run yet.
    m_fRacerGhostAlpha = alpha;
    // View 2 gives bit 0x4. A view outside 0 to 31 gives no bit, which avoids an invalid shift and
    // means no model is left out on account of its view mask.
    const uint32_t viewBit = view >= 0 && view < 32 ? 1u << view : 0u;
    for (BKTDynamicObject* model = m_all.first; model != nullptr; model = model->m_pNext) {
        if (Enabled(model) && (model->m_uiDisabledInView & viewBit) == 0) {
            if (ghost)
                manager->AddCommand(BKTRenderCommandManager::kRender, &BKTDynamicObject::RenderGhostCommand, model,
                                    &m_fRacerGhostAlpha);
            else
                manager->AddCommand(BKTRenderCommandManager::kRender, &BKTDynamicObject::RenderCommand, model,
                                    nullptr);
        }
        if (model == m_all.last)
            break;
    }
    QueueIconDraws(manager, view, alpha, ghost);
}
