/*
 * Keeps a character's per-step flags and connects its model's animator to the sounds listed in a
 * resource named after the set-up. SetupToUseDynamicObject only picks the branch hash; the static
 * LinkSoundList finishes pending audio loads, looks the list up and hands its first entry to the
 * animator, whose answer it returns.
 */
#include "racer/presentation/Character.h"

#include <cstdio>

#include "audio/interface/XoAudioInterface.h"
#include "engine/animation/KoBaseAnimator.h"
#include "foundation/DebugTTY.h"
#include "objects/BKTDynamicObject.h"
#include "platform/DebugChannels.h"
#include "racer/anim/AAE_Loader.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"

namespace {

// Pending audio loads are finished before a list is read; each wait is one
// 16 ms audio update, and a load still busy after this many is given up on.
constexpr uint32_t kAudioWaitMs = 16;
constexpr int kMaxAudioWaits = 1000;

} // namespace

Character::Character(Racer*, RacerSetup*, const ControlData*) {}

Character::~Character() { delete m_pAnimAudioData; }

void Character::Update()
{
    if (m_bEnabled)
        m_bDynamicObjectUpdated = false;
}

bool Character::SetupToUseDynamicObject(BKTDynamicObject* object, RacerSetup* setup)
{
    // The null test comes first because the hash is read from the set-up before LinkSoundList can
    // test it.
    return setup != nullptr && LinkSoundList(object, setup, setup->m_aRacerModelParams[1].m_uiTreeHash);
}

bool Character::LinkSoundList(BKTDynamicObject* object, const RacerSetup* setup, uint32_t treeHash)
{
    if (object == nullptr || setup == nullptr || object->GetAnimator() == nullptr)
        return false;
    XoAudioInterface::UnlockCurrentHeap();
    // At most 1000 updates of 16 ms, 16 s of audio time; after that the lookup is tried even with
    // a load unfinished.
    for (int wait = 0; wait < kMaxAudioWaits && !XoAudioInterface::IsAsyncFinished(); ++wait)
        XoAudioInterface::Update(kAudioWaitMs);
    char name[kAudioNameLength];
    const int length = std::snprintf(name, sizeof name, "%s.axml", setup->m_sName);
    // snprintf returns the length it wanted, so 64 or more means the name was cut: a 58-character
    // set-up name plus ".axml" makes 63 and just fits.
    if (length < 0 || length >= kAudioNameLength) {
        DebugTTYPrint(tty::kAudio, "Character: the sound list name of \"%s\" is too long\n", setup->m_sName);
        return false;
    }
    ResourceManager* resources = ResourceManager::s_pResourceManager;
    auto* loader = resources != nullptr ? static_cast<AAE_Loader*>(resources->GetResource(name, 0)) : nullptr;
    AnimAudioDataList* list = loader != nullptr ? loader->GetAnimAudioDataList() : nullptr;
    AnimAudioData* first = list != nullptr ? list->m_AnimAudioDataArray.get(0) : nullptr;
    if (first == nullptr || first->m_NumAnimEntries == 0)
        return false;
    return object->GetAnimator()->LinkToAudioAnimData(first, treeHash);
}
