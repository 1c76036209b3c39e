// The racer's avatar heads: which avatar it shows, the head models and icon
// made through the avatar layer, the bones the heads sit on, and the
// avatar's favourite colour passed to the racer's models.
#include <cstdio>
#include <cstring>

#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "objects/BKTDynamicObject.h"
#include "platform/rfl/RFL.h"
#include "racer/Racer.h"
#include "racer/services/RacerAvatarHooks.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"

namespace {

constexpr uint32_t kDriverAttachment = Hash("WiiMii1");
constexpr uint32_t kAssistantAttachments[] = {Hash("Mii_Assistant_0"), Hash("Mii_Assistant_1"),
                                              Hash("Mii_Assistant_2"), Hash("Mii_Assistant_3")};
// The bone a head sits on, the first a model has.
constexpr uint32_t kHeadBones[] = {Hash("NECK"), Hash("Neck"), Hash("HEAD"), Hash("Head")};
constexpr uint32_t kCarColour[] = {Hash("MiiCarFavColorR"), Hash("MiiCarFavColorG"), Hash("MiiCarFavColorB")};

// The avatar's favourite colour, 0xRRGGBBAA, on the model's float
// properties of these names (red, green, blue); a property the tree lacks
// is skipped.
void SetColour(BKTDynamicObject& model, const uint32_t (&names)[3], uint32_t colour)
{
    KoRenderInstance* instance = model.m_pInstance;
    if (instance == nullptr)
        return;
    // The shifts are 24, 16 and 8, so the low alpha byte is not read: 0xFF800000 gives 1.0, about
    // 0.502 and 0.0.
    for (int channel = 0; channel < 3; ++channel) {
        const int k = instance->m_pTree->GetFloatPropertyIndex(names[channel]);
        if (k >= 0)
            instance->SetFloatVal(static_cast<unsigned>(k),
                                  static_cast<float>((colour >> (24 - 8 * channel)) & 0xFFu) / 255.0f);
    }
}

} // namespace

// The hash only chooses between the driver's head and an assistant's; the slot says which head is
// replaced. Any other hash changes nothing.
void Racer::MaybeSetMiiSettings(int slot, uint32_t attachmentHash)
{
    if (slot < 0 || slot >= kNumMiiSlots)
        return;
    RacerAvatarHooks& avatars = RacerAvatarHooks::Get();
    if (attachmentHash == kDriverAttachment) {
        // A replayed clip, file or leaderboard ghost shows the avatar it
        // recorded, kept in the ghost database when no database has it.
        const uint8_t* stored = nullptr;
        // The order of these tests matters: the stored avatar and its create ID have to be fetched
        // before the databases are searched for that ID. The block runs only if the search fails,
        // so an avatar already in a database is not added again.
        if (m_bIsGhostCar && m_pGhostData != nullptr &&
            RacerRaceServices::Get().GetGhostAvatar(*m_pGhostData, m_iMiiCreateID, stored) && stored != nullptr &&
            !avatars.FindInAllDatabases(m_iMiiCreateID, m_iMiiDatabaseIndex, m_iMiiDatabase)) {
            RFLStoreData data;
            // Copies the full size of the store data, so the stored record must be at least that
            // long.
            std::memcpy(data.bytes, stored, sizeof data.bytes);
            avatars.AddToGhostDatabase(data, m_iMiiCreateID, m_iMiiDatabaseIndex, m_iMiiDatabase);
        }
        // Built after the ghost block, which can change the database and index that name the
        // avatar.
        const RacerAvatarHooks::Avatar avatar{m_iMiiDatabase, m_iMiiDatabaseIndex, m_uRacerID};
        // A head made again replaces the one before, which goes back.
        avatars.Destroy(m_pMiiModel[slot]);
        m_pMiiModel[slot] = avatars.CreateModel(avatar);
        avatars.Destroy(m_pMiiIcon);
        m_pMiiIcon = avatars.CreateIcon(avatar);
        // Reads the ID back from the icon just made, so the racer's create ID matches what is
        // shown; without an icon the old ID stays.
        if (m_pMiiIcon != nullptr)
            avatars.GetCreateID(*m_pMiiIcon, m_iMiiCreateID);
        return;
    }
    for (uint32_t name : kAssistantAttachments)
        if (attachmentHash == name) {
            avatars.Destroy(m_pMiiModel[slot]);
            // An assistant is named by its slot in the assistant set, so the racer's own database,
            // index, create ID and icon stay untouched.
            m_pMiiModel[slot] = avatars.CreateModel({RacerAvatarHooks::kAssistant, static_cast<uint8_t>(slot), m_uRacerID});
            // A new assistant head starts hidden until SetMiiNeedsRender or
            // SetRevengeMiiRenderComponent raises its flag.
            m_MiiNeedsRender[slot] = false;
            return;
        }
}

// Finds the bone for a slot's head, keeps a pointer to its world matrix and passes the favourite
// colour on. The pointer leads into the render instance's own array, so it must not outlive that
// instance. On failure the previous pointer is kept.
bool Racer::GetMiiAttachment(int slot)
{
    if (slot < 0 || slot >= kNumMiiSlots || m_pRenderComponent == nullptr)
        return false;
    uint32_t colourNames[3];
    BKTDynamicObject* model;
    if (slot == 0) {
        model = m_pRenderComponent->GetDriverModel();
        colourNames[0] = Hash("MiiFavColorR");
        colourNames[1] = Hash("MiiFavColorG");
        colourNames[2] = Hash("MiiFavColorB");
    } else {
        // Slot 0 is the driver, so assistant slots are shifted down by one: slot 1 uses revenge
        // model 0.
        model = m_pRenderComponent->FindObject(RacerRenderComponent::kRevengeModel, static_cast<uint32_t>(slot - 1));
        for (int channel = 0; channel < 3; ++channel) {
            char name[40];
            // Slot 2, channel 0 gives "Mii_Assistant_1_FavColorR", 25 characters, well inside the
            // buffer.
            std::snprintf(name, sizeof name, "Mii_Assistant_%d_FavColor%c", slot - 1, "RGB"[channel]);
            colourNames[channel] = Hash(name);
        }
    }
    KoRenderInstance* instance = model != nullptr ? model->m_pInstance : nullptr;
    if (instance == nullptr)
        return false;
    const uint32_t branches = instance->m_pTree->m_uNumBranches;
    // The branch count stands for "not found": real indices lie below it, so one comparison serves
    // both the loop and the test after it.
    uint32_t bone = branches;
    for (uint32_t name : kHeadBones)
        if (bone = instance->GetBranchIndex(name); bone < branches)
            break;
    if (bone >= branches)
        return false;
    m_pAttachMiiMatrix[slot] = &instance->m_pWorldMatrices[bone];
    // With no head made yet the colour is 0 and the three channels become black, so make the head
    // before attaching it.
    const uint32_t colour =
        m_pMiiModel[slot] != nullptr ? RacerAvatarHooks::Get().GetFavoriteColor(*m_pMiiModel[slot]) : 0;
    SetColour(*model, colourNames, colour);
    // Only the driver's slot colours the vehicle; assistants leave it alone.
    if (BKTDynamicObject* vehicle = m_pRenderComponent->GetVehicleModel(); slot == 0 && vehicle != nullptr)
        SetColour(*vehicle, kCarColour, colour);
    return true;
}

void Racer::CalcMiiRenderMatrix(int slot)
{
    if (slot < 0 || slot >= kNumMiiSlots)
        return;
    // The bone is searched for only while no pointer is held. If the search fails, the last render
    // matrix stays and the next call tries again.
    if (m_pAttachMiiMatrix[slot] == nullptr && !GetMiiAttachment(slot))
        return;
    // The head is modelled a fiftieth of the character's scale, its neck a
    // tenth of a metre above its origin.
    static constexpr KoMatrix44 kHeadOnBone{KoVector4(0.02f, 0.0f, 0.0f, 0.0f), KoVector4(0.0f, 0.02f, 0.0f, 0.0f),
                                            KoVector4(0.0f, 0.0f, 0.02f, 0.0f), KoVector4(0.0f, -0.1f, 0.0f, 1.0f)};
    // The head's offset applies first, then the bone's transform. A point 5 units up in the head's
    // model space goes to 5 * 0.02 - 0.1 = 0, exactly on the bone.
    m_MiiRenderMat[slot].SetMul(kHeadOnBone, *m_pAttachMiiMatrix[slot]);
}

// Takes untyped arguments: the second is the slot number itself carried in a pointer, not an
// address. Being unsigned, a negative number turns huge and fails the range test.
void Racer::SetMiiNeedsRender(void* racer, void* slot)
{
    Racer& self = *static_cast<Racer*>(racer);
    const auto index = reinterpret_cast<uintptr_t>(slot);
    if (index >= kNumMiiSlots)
        return;
    self.m_MiiNeedsRender[index] = true;
    const eRevengeMode_t mode = self.m_pRevengeManager->m_eRevengeMode;
    // In these revenge modes the assistants appear together with the driver, so a request for the
    // driver's head raises their flags too.
    if (index == 0 && (mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding))
        self.SetRevengeMiiRenderComponent(true);
}

void Racer::SetRevengeMiiRenderComponent(bool render)
{
    // Starts at 1 because slot 0, the driver's head, has its flag set separately.
    for (int slot = 1; slot < kNumMiiSlots; ++slot)
        m_MiiNeedsRender[slot] = render;
}

// The caller's buffer must hold the whole create ID; there is no null test.
void Racer::Get_MiiCreateID(uint8_t* out) const { std::memcpy(out, m_iMiiCreateID, sizeof m_iMiiCreateID); }

bool Racer::Get_MiiStoreData(RFLStoreData* out) const
{
    return out != nullptr &&
           RacerAvatarHooks::Get().GetStoreData({m_iMiiDatabase, m_iMiiDatabaseIndex, m_uRacerID}, *out);
}

// Clearing the pointers lets this run twice, or a head be made later, without destroying anything
// a second time. Dropping the matrix pointers makes CalcMiiRenderMatrix search for the bones
// afresh.
void Racer::CleanupMiis()
{
    RacerAvatarHooks& avatars = RacerAvatarHooks::Get();
    for (int slot = 0; slot < kNumMiiSlots; ++slot) {
        avatars.Destroy(m_pMiiModel[slot]);
        m_pMiiModel[slot] = nullptr;
        m_pAttachMiiMatrix[slot] = nullptr;
    }
    avatars.Destroy(m_pMiiIcon);
    m_pMiiIcon = nullptr;
}
