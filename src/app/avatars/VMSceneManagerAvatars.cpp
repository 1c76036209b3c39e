/*
 * Gives scripts the avatars of the front-end screens: profile images, counts and lookups, and
 * heads drawn on a model. Natives read their arguments from Args and answer through args->result,
 * which stays untouched when a profile image slot is refused. A profile image is started by Init,
 * advanced one step by each HasLoaded or SetTexture call until it is done, and only then put on a
 * sprite. Counts and lookups treat the console's avatars as the first places of one list and the
 * six defaults as the places after them.
 */
#include "app/avatars/VMSceneManagerAvatars.h"

#include "app/KoApplication.h"
#include "app/avatars/MiiManager.h"
#include "app/avatars/MiiModelInfo.h"
#include "app/avatars/Miis.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "objects/BKTDynamicObject.h"
#include "online/profile/NetProfileImage.h"
#include "platform/rfl/RFL.h"
#include "progress/Licence.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "progress/SaveData.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/VMTool3D.h"

namespace VM {

namespace {

constexpr uint32_t kDefaultMiis = 6;
// The cap covers the whole list, defaults included.
constexpr uint32_t kMostMiis = 100;
constexpr uint32_t kProfileImageSlots = 10;
// What GetBranchIndex answers for a name the instance lacks; FindHeadBranch passes it on.
constexpr uint32_t kNoBranch = 0xFFFFFFFFu;

// The avatar drawn on a model when no racer's is: the first default, made
// on first need and kept for the run.
MiiModelInfo* g_pMiiModel = nullptr;

uint32_t OfficialMiis() { return RFLGetAvailableOfficialDataNum(); }

// The screens' profile images, slots 0 to 9, made in game memory on first
// use (their texture records are reached by arena address) and kept for the
// run. A slot outside 0-9 changes nothing and answers nothing.
NetProfileImage* ProfileImage(const Args* args)
{
    // Read as unsigned, so a negative slot from a script becomes a huge number and fails the same
    // range test.
    const uint32_t slot = Arg<uint32_t>(args, 0);
    if (slot >= kProfileImageSlots)
        return nullptr;
    static NetProfileImage* images = new NetProfileImage[kProfileImageSlots];
    return &images[slot];
}

void SceneManager_ProfileImageInit(ScriptVM*, Args* args)
{
    if (NetProfileImage* image = ProfileImage(args)) {
        // Reset first, so a slot that held an earlier image can be used again.
        image->Reset();
        args->result = image->Init(Arg<int32_t>(args, 1)) ? 1 : 0;
    }
}

// An image not done yet takes one more step.
bool ProfileImageStep(NetProfileImage& image)
{
    if (image.IsDone())
        return true;
    // The call that makes the last step still answers false; true comes with the following call.
    image.Update();
    return false;
}

void SceneManager_ProfileImageHasLoaded(ScriptVM*, Args* args)
{
    if (NetProfileImage* image = ProfileImage(args))
        args->result = ProfileImageStep(*image) ? 1 : 0;
}

void SceneManager_ProfileImageSetTexture(ScriptVM*, Args* args)
{
    NetProfileImage* image = ProfileImage(args);
    if (image == nullptr)
        return;
    ProfileImageStep(*image);
    // IsDone is asked again instead of using the step's answer, so an image finished by the step
    // just made is applied in this call.
    args->result = image->IsDone() && image->ApplyToVornToolSprite(Arg<uint32_t>(args, 1)) ? 1 : 0;
}

void SceneManager_GetMiiNickName(ScriptVM*, Args* args)
{
    if (const NetProfileImage* image = ProfileImage(args))
        args->result = VrnScriptVM::CreateRefString(image->GetMiiNickName());
}

void SceneManager_GetMiiDatabaseID(ScriptVM*, Args* args)
{
    if (const NetProfileImage* image = ProfileImage(args))
        args->result = image->GetMiiDatabaseID();
}

// Only an image with an avatar has a creation id to store.
void SceneManager_SetMiiCreateIDInLicence(ScriptVM*, Args* args)
{
    uint8_t id[8];
    if (const NetProfileImage* image = ProfileImage(args); image != nullptr && image->GetMiiCreateID(id) != 0)
        g_SaveData.GetCurrentLicence().SetLicenceMiiCreateId(id);
}

void SceneManager_FindMiiIndexFromCreateID(ScriptVM*, Args* args)
{
    const uint32_t profile = Arg<uint32_t>(args, 0);
    // A profile number past the saved licences selects the current licence.
    const Licence& licence =
        profile < SaveData::kLicences ? g_SaveData.m_Licence[profile] : g_SaveData.GetCurrentLicence();
    args->result = FindMiiIndexFromCreateID(licence, OfficialMiis());
}

void SceneManager_GetTotalNumberOfMiis(ScriptVM*, Args* args) { args->result = TotalNumberOfMiis(OfficialMiis()); }

void SceneManager_GetNumberOfMiis(ScriptVM*, Args* args) { args->result = static_cast<int>(OfficialMiis()); }

void SceneManager_CheckOfficialDBLoaded(ScriptVM*, Args* args) { args->result = Miis::ms_LoadedOfficialDB ? 1 : 0; }

// The model of a procedural dynamic object or a render instance; null for a
// handle of another type.
KoRenderInstance* HeadModel(const Args* args)
{
    if (ArgType(args, 0) == gProceduralDynamicObjectPointerType.type) {
        auto* object = ArgHandle<BKTDynamicObject>(args, 0, gProceduralDynamicObjectPointerType);
        // A script can keep a handle after its object is gone, so the pointer is looked up among
        // the live objects before it is read.
        return LiveObjects<BKTDynamicObject>::Contains(object) ? object->m_pInstance : nullptr;
    }
    auto* instance = ArgHandle<KoRenderInstance>(args, 0, gRenderInstancePointerType);
    return Tool3DHoldsInstance(instance) ? instance : nullptr;
}

// The opaque pass comes first so that the translucent parts blend over it. m_bDataValid is not
// tested here; the caller must have done so.
void DrawHead(const MiiModelInfo& model, const KoMatrix44& matrix)
{
    MiiModelInfo::PreRenderOpaque(true);
    model.RenderOpaque(matrix, true);
    MiiModelInfo::PostRenderOpaque(true);
    MiiModelInfo::PreRenderAlpha(true);
    model.RenderAlpha(matrix, true);
    MiiModelInfo::PostRenderAlpha(true);
}

// The avatar's favourite colour in the model's colour properties, where it
// has them.
void SetFavouriteColour(KoRenderInstance& instance, const MiiModelInfo& avatar)
{
    const GXColor colour = avatar.GetFavoriteColor();
    const std::pair<const char*, uint8_t> channels[] = {
        {"MiiFavColorR", colour.r}, {"MiiFavColorG", colour.g}, {"MiiFavColorB", colour.b}};
    for (const auto& [property, value] : channels)
        if (const int k = instance.m_pTree->GetFloatPropertyIndex(Hash(property)); k >= 0)
            instance.SetFloatVal(static_cast<unsigned>(k), static_cast<float>(value) / 255.0f);
}

// A head, small and a little below the branch, on the model's neck or head:
// the racer's driver head, or without a racer the global one. A head not
// made yet is asked for, and drawn on a later call.
void SceneManager_RenderMiiHeads(ScriptVM*, Args* args)
{
    KoRenderInstance* instance = HeadModel(args);
    // With no instance the branch is kNoBranch, so the test below returns before it would read
    // through the null pointer.
    const uint32_t branch = instance != nullptr ? FindHeadBranch(*instance) : kNoBranch;
    if (branch == kNoBranch || instance->m_pWorldMatrices == nullptr)
        return;
    KoMatrix44 local;
    local.SetToScale(KoVector3(0.02f, 0.02f, 0.02f));
    local.SetRowW(KoVector4(0.0f, -0.1f, 0.0f, 1.0f));
    KoMatrix44 head;
    // The scale and offset apply first, then the branch's world matrix. The 0.1 drop sits in the
    // translation row, so the 0.02 scale does not shrink it and it is measured in the branch's own
    // space.
    head.SetMul(local, instance->m_pWorldMatrices[branch]);
    const RaceManager* race = RaceManager::s_pInstance;
    if (Racer* racer = race != nullptr ? race->GetRacer(Arg<uint32_t>(args, 1)) : nullptr) {
        const MiiModelInfo* avatar = racer->m_pMiiModel[0];
        if (avatar == nullptr) {
            racer->MaybeSetMiiSettings(0, Hash("WiiMii1"));
            return;
        }
        // The colour is set as soon as the avatar exists, even while its data is not valid and no
        // head can be drawn.
        SetFavouriteColour(*instance, *avatar);
        if (avatar->m_bDataValid)
            DrawHead(*avatar, head);
        // A racer's model does not fall through to the global head, even while its own head is not
        // ready.
        return;
    }
    // If creation gives null the pointer stays null, and the next call asks again.
    if (g_pMiiModel == nullptr) {
        g_pMiiModel = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 0, RFLResolution_64M, 1);
        return;
    }
    if (g_pMiiModel->m_bDataValid)
        DrawHead(*g_pMiiModel, head);
}

// Acts on the given racer only; the global head and the profile images are kept.
void SceneManager_CleanupMiis(ScriptVM*, Args* args)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (Racer* racer = race != nullptr ? race->GetRacer(Arg<uint32_t>(args, 0)) : nullptr)
        racer->CleanupMiis();
}

void SceneManager_GetLoopInterpolation(ScriptVM*, Args* args)
{
    args->result = KoApplication::GetApplication()->GetLoopInterpolation();
}

// The strings are the names the natives are installed under, so changing one breaks the scripts
// that call it.
constexpr NativeBinding kSceneManagerAvatarNatives[] = {
    {"SceneManager_ProfileImageInit", SceneManager_ProfileImageInit},
    {"SceneManager_ProfileImageHasLoaded", SceneManager_ProfileImageHasLoaded},
    {"SceneManager_ProfileImageSetTexture", SceneManager_ProfileImageSetTexture},
    {"SceneManager_GetMiiNickName", SceneManager_GetMiiNickName},
    {"SceneManager_GetMiiDatabaseID", SceneManager_GetMiiDatabaseID},
    {"SceneManager_SetMiiCreateIDInLicence", SceneManager_SetMiiCreateIDInLicence},
    {"SceneManager_FindMiiIndexFromCreateID", SceneManager_FindMiiIndexFromCreateID},
    {"SceneManager_GetTotalNumberOfMiis", SceneManager_GetTotalNumberOfMiis},
    {"SceneManager_GetNumberOfMiis", SceneManager_GetNumberOfMiis},
    {"SceneManager_CheckOfficialDBLoaded", SceneManager_CheckOfficialDBLoaded},
    {"SceneManager_RenderMiiHeads", SceneManager_RenderMiiHeads},
    {"SceneManager_CleanupMiis", SceneManager_CleanupMiis},
    {"SceneManager_GetLoopInterpolation", SceneManager_GetLoopInterpolation},
};

} // namespace

int32_t TotalNumberOfMiis(uint32_t official)
{
    // Testing the count before adding keeps a huge one from wrapping round: 94 gives 100 by
    // addition, and 95 or more gives the cap of 100.
    return static_cast<int32_t>(official < kMostMiis - kDefaultMiis + 1 ? official + kDefaultMiis : kMostMiis);
}

int32_t FindMiiIndexFromCreateID(const Licence& licence, uint32_t official)
{
    if (licence.GetLicenceIsBlank())
        return 0;
    const uint8_t* id = licence.GetLicenceMiiCreateId();
    uint8_t index = 0;
    int32_t found = -1;
    // The console's avatars are searched first, so an id found in both places gets its console
    // index.
    if (official > 0 && Miis::FindMiiInDatabase(id, &index, nullptr, RFLDataSource_Official))
        found = index;
    else if (Miis::FindMiiInDatabase(id, &index, nullptr, RFLDataSource_Default))
        found = static_cast<uint8_t>(official + index);
    // Compared as signed numbers so that the -1 of a failed search passes through; an unsigned
    // comparison would turn it into 0.
    return found > static_cast<int32_t>(official + kDefaultMiis) ? 0 : found;
}

uint32_t FindHeadBranch(const KoRenderInstance& instance)
{
    // The neck names come before the head names, so a model with both carries the avatar's head on
    // its neck.
    for (const char* name : {"NECK", "Neck", "HEAD", "Head"})
        if (const uint32_t branch = instance.GetBranchIndex(Hash(name)); branch != kNoBranch)
            return branch;
    return kNoBranch;
}

} // namespace VM

void InstallSceneManagerAvatarNatives() { InstallNativeFunctions(VM::kSceneManagerAvatarNatives); }
