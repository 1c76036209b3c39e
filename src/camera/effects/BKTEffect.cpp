/*
 * Builds an effect from a named group of forest trees and plays it by taking all its objects
 * through one shared state. Create fills m_pInstances, and the playing methods loop over that
 * array. ChangeState starts the clips and records the new state, while Update polls the objects
 * and asks for the next state once their clips or particles have run out. A new effect is Disabled
 * and Activate refuses that state, so Enable normally comes first, with Activate before the next
 * Update, which switches off an effect still in Enabled.
 */
#include "camera/effects/BKTEffect.h"

#include "camera/effects/EffectBlindData.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/particles/KoEmitterInstance.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"

namespace {

constexpr uint32_t kEffectAnimBegin = Hash("Begin");
constexpr uint32_t kEffectAnimAuto = Hash("Auto");
constexpr uint32_t kEffectAnimEnd = Hash("End");
constexpr uint32_t kEffectAnimInactive = Hash("Inactive");
constexpr uint32_t kEffectCommonBranch = Hash("FXDATA_Common");
constexpr uint32_t kEffectSyncAutoAnim = Hash("FX_SYNC_AUTO_ANIM");

// Every emitter of every render instance of `object`, the chain included.
template <typename F>
void ForEachEffectEmitter(const BKTDynamicObject* object, F&& f)
{
    // The tree gives the length of the emitter array, and single slots in it may be null, so both
    // the array and each slot are checked.
    for (KoRenderInstance* i = object->m_pInstance; i != nullptr; i = i->m_pNext) {
        if (i->m_ppEmitterInstances == nullptr)
            continue;
        for (uint32_t e = 0; e < i->m_pTree->m_uNumEmitters; ++e)
            if (KoEmitterInstance* emitter = i->m_ppEmitterInstances[e]; emitter != nullptr)
                f(*emitter);
    }
}

float ClampEffectControl(float value, float high) { return value < 0.0f ? 0.0f : (value > high ? high : value); }

} // namespace

bool BKTEffect::Create(BKTDynamicObject* parent, const BKTEffectSetup* setup, bool batched)
{
    // Stored before anything is built, because Cleanup reads it to decide whether the objects are
    // deleted here.
    m_bBatched = batched;
    if (!CreateEffect(setup))
        return false;
    if (parent == nullptr)
        return true;
    m_pParentObject = parent;
    const uint32_t branchHash = setup->m_uParentBranchHash;
    KoRenderInstance* parentInstance = parent->m_pInstance;
    if (branchHash == BKTEffectSetup::kNoBranch || parentInstance == nullptr)
        return false;
    const uint32_t branch = parentInstance->m_pTree->GetBranchIndex(branchHash);
    // An index at or past the branch count is taken as a missing branch, so nothing is attached
    // with an index the parent's tree does not have.
    if (branch >= parentInstance->m_pTree->m_uNumBranches)
        return false;
    for (int i = 0; i < m_iNumInstances; ++i)
        if (KoRenderInstance* instance = m_pInstances[i]->m_pInstance; instance != nullptr)
            instance->AttatchToBranch(parentInstance, branch);
    return true;
}

bool BKTEffect::CreateEffect(const BKTEffectSetup* setup)
{
    // Only the pointer is kept, and FailToDisabled reads the debug name through it later, so the
    // set-up has to stay alive as long as the effect is used. The count below restarts at zero
    // without deleting anything, so Cleanup has to come before a second build.
    m_pSetup = setup;
    m_iNumInstances = 0;
    const ForestHeader* header = g_forestManager.FindForest(setup->m_uEffectForestHash, 0u);
    const KoRenderForest* forest = header != nullptr ? header->m_pForest.get() : nullptr;
    if (forest == nullptr)
        return false;
    bool result = false;
    for (uint32_t g = 0; g < forest->m_uNumGroups; ++g) {
        const KoTreeGroup& group = forest->m_pGroups.get()[g];
        if (group.m_hash != setup->m_uEffectGroupHash)
            continue;
        result = true;
        for (uint32_t t = 0; t < group.m_uNumTreeHashes; ++t) {
            const KoRenderTree* tree = forest->GetTree(group.m_pTreeHashes.get()[t]);
            KoRenderInstance* instance = tree != nullptr ? tree->CreateInstance(Hash("BKTEffect"), false) : nullptr;
            // The objects made before the gap stay in m_pInstances although the result is false,
            // so Cleanup still finds them. The break leaves this group only; the search over the
            // groups goes on.
            if (instance == nullptr) {
                result = false;
                break;
            }
            // Checked before an object is made, so the surplus instance has no owner yet and is
            // deleted directly. With a group of ten trees the ninth is instanced, dropped and ends
            // the loop, and the result stays true.
            if (m_iNumInstances == kMaxInstances) {
                // The effect holds eight trees; the rest of the art is left out.
                delete instance;
                DebugTTYPrint(tty::kGraphics, "Effect %s: more than %d trees, the rest left out\n",
                              setup->m_debugName, kMaxInstances);
                break;
            }
            auto* object = new BKTDynamicObject("BKT Effect");
            object->m_pInstance = instance;
            object->SetAnimator(KoInstanceAnimator::kTypeHash);
            m_pInstances[m_iNumInstances++] = object;
            // The flag belongs to the whole effect, so the last tree that carries this table
            // decides it. Only the value 1 turns it on.
            if (const KoNameUint32Pairs* values = FindBranchUintTable(*tree, kEffectCommonBranch)) {
                uint32_t sync = 0;
                values->GetValue(kEffectSyncAutoAnim, sync);
                m_bSyncAutoAnim = sync == 1;
            }
        }
    }
    return result;
}

// Leaves m_eState alone; ChangeState sets it once the whole transition has succeeded.
void BKTEffect::EnableObjects(bool enable)
{
    for (int i = 0; i < m_iNumInstances; ++i) {
        if (enable)
            m_pInstances[i]->Enable();
        else
            m_pInstances[i]->Disable();
    }
}

// Undoes DisableAll on all three levels: the object, its emitters and each instance of the chain.
// No clip is started and IsRunning is still false, so nothing is drawn until a state change
// follows.
void BKTEffect::Enable()
{
    for (int i = 0; i < m_iNumInstances; ++i) {
        BKTDynamicObject* object = m_pInstances[i];
        object->Enable();
        object->EnableEmitters();
        for (KoRenderInstance* instance = object->m_pInstance; instance != nullptr; instance = instance->m_pNext)
            instance->Enable();
    }
    m_eState = kEffectState_Enabled;
}

void BKTEffect::DisableAll()
{
    for (int i = 0; i < m_iNumInstances; ++i) {
        BKTDynamicObject* object = m_pInstances[i];
        object->Disable();
        object->DisableEmitters();
        for (KoRenderInstance* instance = object->m_pInstance; instance != nullptr; instance = instance->m_pNext)
            instance->Disable();
    }
    m_eState = kEffectState_Disabled;
}

bool BKTEffect::PlayOnAll(uint32_t animHash, uint32_t loopCount, bool keepFrame)
{
    for (int i = 0; i < m_iNumInstances; ++i) {
        BKTDynamicObject* object = m_pInstances[i];
        const KoRenderInstance* instance = object->m_pInstance;
        // An object with neither clips nor texture matrices has nothing to play. It is passed over
        // rather than failing the effect, so a group made only of such objects succeeds for every
        // clip.
        if (instance == nullptr || (instance->m_pTree->m_uNumAnimations == 0 && instance->m_pTree->m_NumTextureMatrices == 0))
            continue;
        // Taken before PlayAnimation replaces the running clip. With keepFrame it is written back,
        // so a loop caught at frame 40 of 100 goes on from 40 instead of starting over.
        const float frame = object->GetAnimFrame();
        // One refusal fails the whole call, though earlier objects may already have switched
        // clips. The caller then asks for another state, which goes over the objects from the
        // first one again.
        if (!object->PlayAnimation(animHash, 1.0f, 0.0f, loopCount, 0.0f))
            return false;
        KoBaseAnimator* animator = object->GetAnimator();
        // m_fCurrentFrame belongs to this animator type, so the type hash has to match before the
        // unchecked cast.
        if (keepFrame && animator->GetTypeHash() == KoInstanceAnimator::kTypeHash)
            static_cast<KoInstanceAnimator*>(animator)->m_fCurrentFrame = frame;
    }
    return true;
}

// Records the new state only when every clip could be started; on a refusal the old state stands
// and the caller picks a fallback. A value without a case, Enabled and Disabled included, switches
// everything off and returns false.
bool BKTEffect::ChangeState(uint32_t state)
{
    // Asking for the current state succeeds without restarting its clip, so a repeated Deactivate
    // during FinishAuto does not disturb the last cycle. An effect without instances also reports
    // success, but its state does not move.
    if (m_iNumInstances == 0 || state == m_eState)
        return true;
    switch (state) {
    case kEffectState_Hidden:
        EnableObjects(false);
        break;
    case kEffectState_Auto:
        if (!PlayOnAll(kEffectAnimAuto, m_bLooping ? KoInstanceAnimator::kLoopForever : 0u, false))
            return false;
        // The objects are enabled only after their clips have started, so a refused clip does not
        // bring a hidden effect into view.
        EnableObjects(true);
        break;
    case kEffectState_Begin:
        if (!PlayOnAll(kEffectAnimBegin, 0u, false))
            return false;
        EnableObjects(true);
        break;
    case kEffectState_FinishAuto:
        if (!PlayOnAll(kEffectAnimAuto, 0u, true))
            return false;
        break;
    case kEffectState_End:
        if (!PlayOnAll(kEffectAnimEnd, 0u, false))
            return false;
        break;
    case kEffectState_Inactive:
        if (!PlayOnAll(kEffectAnimInactive, 0u, false))
            return false;
        // Emission stops here so that the particles can die out; the next
        // activation enables the objects, and with them their emitters.
        for (int i = 0; i < m_iNumInstances; ++i)
            m_pInstances[i]->DisableEmitters();
        break;
    default:
        DisableAll();
        return false;
    }
    m_eState = state;
    return true;
}

// The last resort when no clip of a sequence can be played. Activate refuses the resulting state,
// so the effect stays off until it is enabled again.
void BKTEffect::FailToDisabled()
{
    DebugTTYPrint(tty::kGraphics, "\n -- Effect could not get into either the auto or inactive anims. Name:%s\n",
                  m_pSetup != nullptr ? m_pSetup->m_debugName : "");
    DisableAll();
}

// Falls back to Auto when the art has no "Begin" clip. FinishAuto, End and Inactive are not
// refused, so an effect can be restarted while it is still dying away.
bool BKTEffect::Activate(bool skipBegin, bool loop)
{
    if (m_eState == kEffectState_Disabled || m_eState == kEffectState_Auto || m_eState == kEffectState_Begin)
        return false;
    // Stored before the state changes because the Auto case reads it, either at once or when
    // AdvanceState gets there after Begin.
    m_bLooping = loop;
    // The effect may have moved since it last emitted, so the emitters' old positions must not
    // count for the new start.
    for (int i = 0; i < m_iNumInstances; ++i)
        ForEachEffectEmitter(m_pInstances[i], [](KoEmitterInstance& e) { e.m_bLastPositionIsValid = false; });
    if (!skipBegin && ChangeState(kEffectState_Begin))
        return true;
    if (ChangeState(kEffectState_Auto))
        return true;
    FailToDisabled();
    return false;
}

// Each ending is a fallback for the one before it: art without an "End" clip goes straight to
// Inactive, and art without either is disabled.
void BKTEffect::EndSequence(bool immediate)
{
    if (!immediate && ChangeState(m_bSyncAutoAnim ? kEffectState_FinishAuto : kEffectState_End))
        return;
    if (ChangeState(kEffectState_Inactive))
        return;
    FailToDisabled();
}

void BKTEffect::Deactivate(bool immediate)
{
    // Letting Inactive through would play the ending a second time. FinishAuto is not in the list,
    // so an immediate call can still cut the last cycle short.
    if (m_eState == kEffectState_Disabled || m_eState == kEffectState_Hidden || m_eState == kEffectState_End ||
        m_eState == kEffectState_Inactive)
        return;
    EndSequence(immediate);
}

bool BKTEffect::AnyAnimating() const
{
    for (int i = 0; i < m_iNumInstances; ++i)
        if (m_pInstances[i]->IsAnimating())
            return true;
    return false;
}

bool BKTEffect::AnyParticles() const
{
    bool any = false;
    // The loop over the emitters cannot be stopped early, so the flag latches: once a live
    // particle is found, later empty emitters do not clear it.
    for (int i = 0; i < m_iNumInstances; ++i)
        ForEachEffectEmitter(m_pInstances[i], [&any](const KoEmitterInstance& e) { any = any || e.m_uNumParticles > 0; });
    return any;
}

// Runs before the clips advance, so a clip that ends in one step is noticed in the next. The clip
// states wait for all objects: with clips of 30 and 50 frames, the one of 50 decides.
void BKTEffect::AdvanceState()
{
    if (m_iNumInstances == 0 || m_eState == kEffectState_Disabled)
        return;
    switch (m_eState) {
    case kEffectState_Enabled:
        DisableAll();
        break;
    // Reached by a clip that was started without looping; a looping one keeps animating until
    // Deactivate.
    case kEffectState_Auto:
        if (!AnyAnimating())
            EndSequence(false);
        break;
    case kEffectState_FinishAuto:
        // The last cycle has played out: on to the ending, or the effect
        // would stay running without a clip.
        if (!AnyAnimating()) {
            if (!ChangeState(kEffectState_End) && !ChangeState(kEffectState_Inactive))
                FailToDisabled();
        }
        break;
    case kEffectState_Begin:
        if (!AnyAnimating())
            ChangeState(kEffectState_Auto);
        break;
    case kEffectState_End:
        if (!AnyAnimating())
            ChangeState(kEffectState_Inactive);
        break;
    // Only the particles are waited for; the "Inactive" clip itself may still be running when the
    // objects are hidden.
    case kEffectState_Inactive:
        if (!AnyParticles() && !ChangeState(kEffectState_Hidden))
            DisableAll();
        break;
    default:
        break;
    }
}

void BKTEffect::Update()
{
    AdvanceState();
    if (m_iNumInstances != 0 && m_eState != kEffectState_Disabled) {
        // Alpha is held to 0..1 and rate to 0..3, so a rate of 5 becomes 3; size, life and speed
        // pass as set. The values are written afresh here, so a changed member takes effect with
        // the next Update.
        const KoEmitterInstance::RunTimeControls controls{ClampEffectControl(m_fAlphaControl, 1.0f), m_fSizeControl,
                                                          ClampEffectControl(m_fRateControl, 3.0f), m_fLifeControl,
                                                          m_fSpeedControl};
        for (int i = 0; i < m_iNumInstances; ++i)
            ForEachEffectEmitter(m_pInstances[i], [&controls](KoEmitterInstance& e) { e.m_RunTimeControls = controls; });
    }
    // The objects are updated in every state, Disabled included; only the controls above are held
    // back.
    for (int i = 0; i < m_iNumInstances; ++i)
        m_pInstances[i]->Update(true);
}

void BKTEffect::PrepareForRendering(const KoFloatInVec& t)
{
    // Render has the same gate, so an object is not drawn in a state in which it was not prepared.
    if (!IsRunning())
        return;
    for (int i = 0; i < m_iNumInstances; ++i)
        m_pInstances[i]->PrepareForRendering(t, 0);
}

void BKTEffect::Render()
{
    if (!IsRunning())
        return;
    for (int i = 0; i < m_iNumInstances; ++i)
        m_pInstances[i]->Render();
}

// Passing false hands branch 0 back to automatic visibility; it does not hide the effect.
void BKTEffect::SetAlwaysVisible(bool visible)
{
    const auto mode = visible ? KoRenderInstance::VOT_ALWAYS_ON : KoRenderInstance::VOT_AUTO;
    for (int i = 0; i < m_iNumInstances; ++i)
        m_pInstances[i]->SetBranchVisibilityByIndex(0, mode, true);
}

void BKTEffect::LightWithSH(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position)
{
    m_pCurrentSHWaypoint = waypoint;
    // The particles take the brightness of the lighting samples round the
    // waypoint, as the track lights the racers there.
    for (int i = 0; i < m_iNumInstances; ++i)
        m_pInstances[i]->ApplySHLightingToEmitters(waypoint, position);
}

void BKTEffect::Cleanup(bool forced)
{
    for (int i = 0; i < m_iNumInstances; ++i) {
        // Batched objects belong to another owner, so normally just the pointer is dropped. A
        // forced call deletes them here, so it must not follow that owner's own deletion.
        if (forced || !m_bBatched)
            delete m_pInstances[i];
        m_pInstances[i] = nullptr;
        m_iIndicesInParent[i] = -1;
    }
    // With the count at zero a second call, such as the destructor's, finds nothing left to
    // delete.
    m_iNumInstances = 0;
}
