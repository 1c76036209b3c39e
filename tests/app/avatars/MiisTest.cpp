/*
 * Runs the avatar system end to end on a simulated console. Each test builds a MiiConsole, sets up
 * the slots or script it needs and usually calls Miis::Initialise itself, because the fixture
 * leaves that step out. Creating a head or icon through MiiManager only queues work on
 * Miis::ms_RenderTaskList; Miis::RenderTextures later fills the textures and empties the queue, so
 * m_bDataValid turns true there and not at creation. The databases, lists and queue are static
 * members of Miis, and the installed hooks are global too, so a test has to take down what it sets
 * up before the next one runs.
 */
#include "app/avatars/Miis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../resources/TestDisc.h"
#include "MiiConsole.h"
#include "app/KoPlatformWii.h"
#include "app/avatars/MiiManager.h"
#include "app/avatars/MiiNetAvatars.h"
#include "app/avatars/RacerAvatars.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoPlatformRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoVector3.h"
#include "online/NetAvatarHooks.h"
#include "platform/BigEndianBytes.h"
#include "platform/controllers/InputScript.h"
#include "platform/gx/GXState.h"
#include "platform/host/SC.h"
#include "platform/os/OSReset.h"
#include "racer/services/RacerAvatarHooks.h"

namespace {

constexpr GXColor kRed{255, 0, 0, 255};

TEST(Miis, StartUpOrdersTheConsolesAvatarsFavouritesFirst)
{
    // Each avatar's id ends in the number of its database slot, so an id found later tells which
    // slot it came from. Slots 5 and 9 are favourites.
    MiiConsole console(MakeAvatarArchive(), {{2, Avatar(2)}, {5, Avatar(5, true)}, {7, Avatar(7)}, {9, Avatar(9, true)}});
    TTYCapture capture(tty::kSystem);
    Miis::Initialise();
    const std::string log = capture.Take();
    ASSERT_TRUE(Miis::ms_Initialised);
    EXPECT_TRUE(Miis::ms_LoadedOfficialDB);

    // The table holds database slots, listed by front-end position. Favourites 5 and 9 come first
    // in slot order, then 2 and 7, and each unused position holds -1.
    const int8_t order[] = {5, 9, 2, 7};
    for (int p = 0; p < Miis::kFrontEndPositions; ++p)
        EXPECT_EQ(Miis::ms_FEDatabaseIndex[p], p < 4 ? order[p] : -1) << p;
    // The intermediate database takes the console's avatars in database order.
    ASSERT_EQ(RFLGetMiddleDBStoredSize(&Miis::ms_MiddleDB), 4);
    RFLAdditionalInfo info;
    // Entry 1 here is slot 5, because this database follows slots 2, 5, 7, 9. In the front-end
    // order the same avatar stands at position 0, so an index from one must not be used in the
    // other.
    ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &Miis::ms_MiddleDB, 1), RFLErrcode_Success);
    EXPECT_EQ(info.createID, Avatar(5).createID);

    // The id prints as its eight bytes in order: A0, 01 to 06, then the slot's 05. The remaining
    // values are those Avatar() sets, and the accented last letter of the name comes out as a
    // question mark.
    EXPECT_NE(log.find("\n5: id = 0xa001020304050605 g=0 b=0/0 fC=6 f=1 h=64 b=64. Mii?\n"), std::string::npos)
        << log;
    for (const char* line : {"Searching for Frontend Miis ....\n", "Searching for Frontend Miis complete\n", "Searching for Intermediate Miis ....\n",
                             "Searching for Intermediate Miis complete\n", "Miis total allocation = "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("error code"), std::string::npos);

    // Found by creation identifier: console avatars by front-end position,
    // defaults behind them, each with its code.
    uint8_t index = 0xEE;
    uint8_t code = 0xEE;
    // The result is the front-end position, not the slot. They agree here only by chance: slots 5
    // and 9 take positions 0 and 1, which leaves position 2 for slot 2.
    ASSERT_TRUE(Miis::FindMiiInAllDatabases(Avatar(2).createID.data, &index, &code));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(code, Miis::kCodeOfficial);
    // Defaults are numbered after the four console avatars, so default 3 answers 7, and
    // GetDefaultDBIndex takes the four off again to give 3. The number moves whenever the count of
    // console avatars changes.
    ASSERT_TRUE(Miis::FindMiiInAllDatabases(DefaultID(3).data, &index, &code));
    EXPECT_EQ(index, 4 + 3);
    EXPECT_EQ(code, Miis::kCodeDefault);
    EXPECT_EQ(Miis::GetDefaultDBIndex(index), 3);
    // Both outputs get a marker value first, so the checks below show that a failed search leaves
    // the caller's variables untouched.
    index = code = 0xEE;
    EXPECT_FALSE(Miis::FindMiiInAllDatabases(Avatar(3).createID.data, &index, &code));
    EXPECT_EQ(index, 0xEE);
    EXPECT_EQ(code, 0xEE);
}

TEST(Miis, WithNoConsoleAvatarsEveryPositionIsADefault)
{
    MiiConsole console;
    Miis::Initialise();
    EXPECT_EQ(RFLGetAvailableOfficialDataNum(), 0);
    for (int8_t entry : Miis::ms_FEDatabaseIndex)
        EXPECT_EQ(entry, -1);
    // With no console avatars in front of them, the defaults start at position 0, so the position
    // and the default's own index are the same number.
    for (uint16_t d = 0; d < RFL_DEFAULT_CHAR_MAX; ++d) {
        uint8_t index = 0;
        uint8_t code = 0;
        ASSERT_TRUE(Miis::FindMiiInAllDatabases(DefaultID(d).data, &index, &code));
        EXPECT_EQ(index, d);
        EXPECT_EQ(code, Miis::kCodeDefault);
        EXPECT_EQ(Miis::GetDefaultDBIndex(d), d);
    }
}

// A missing or damaged archive leaves the library down: the avatar system
// counts as started, but has nothing to create.
TEST(Miis, WithoutTheArchiveStartUpSkipsToItsEnd)
{
    // A well-formed archive whose only member has another name: the file can be opened, but the
    // avatar library's data is not found in it.
    std::vector<uint8_t> wrongMember = WriteArc({{"other.bin", MakeAvatarResource()}});
    std::vector<uint8_t> damaged = MakeAvatarArchive();
    host_bytes::Store32(damaged.data() + 4, 1000);
    // An empty vector makes MiiConsole write no archive file at all, which is how the "missing"
    // case comes about.
    const struct {
        const char* what;
        std::vector<uint8_t> archive;
    } cases[] = {{"missing", {}}, {"no library member", wrongMember}, {"damaged", damaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new console for each case matters: its destructor takes the avatars down, so no case
        // sees what the one before it started.
        MiiConsole console(c.archive);
        TTYCapture capture(tty::kSystem);
        Miis::Initialise();
        const std::string log = capture.Take();
        EXPECT_TRUE(Miis::ms_Initialised);
        // The log shows which part was skipped. The database searches never ran, yet the closing
        // allocation line was still printed.
        EXPECT_EQ(log.find("Searching"), std::string::npos);
        EXPECT_NE(log.find("Miis total allocation = "), std::string::npos);
        EXPECT_EQ(Miis::ms_pArcBuffer, nullptr);
        // Creation fails with null instead of queueing work the library could not do, so the
        // render queue stays empty too.
        EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 0, RFLResolution_64, 1), nullptr);
        EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 0u);
    }
}

// A head is found again by its source, index, resolution and expressions. A match returns the same
// pointer and queues nothing; a difference in resolution or expressions makes a new head with its
// own queued task.
TEST(Miis, ModelsAreSharedByAvatarResolutionAndExpressions)
{
    MiiConsole console;
    // Before Initialise has run, both kinds of creation answer null, so a caller has to be ready
    // for that.
    EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 0, RFLResolution_64, 1), nullptr);
    EXPECT_EQ(MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 0, 32, 32, RFLExp_Normal, RFLIconBG_Favorite,
                                     kRed, false),
              nullptr);
    Miis::Initialise();

    MiiModelInfo* model = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 1, RFLResolution_128, 3);
    ASSERT_NE(model, nullptr);
    // The avatar's details, such as its favourite colour, can be read straight away, but the
    // textures are not there until RenderTextures has run.
    EXPECT_FALSE(model->m_bDataValid);
    EXPECT_EQ(model->GetFavoriteColor(), RFLGetFavoriteColor(model->m_AdditionalInfo.favoriteColor));
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 1u);
    EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 1, RFLResolution_128, 3), model);
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 1u);
    MiiModelInfo* other = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 1, RFLResolution_256, 3);
    EXPECT_NE(other, model);
    EXPECT_NE(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 1, RFLResolution_128, 1), model);
    // RFL_DEFAULT_CHAR_MAX is the first index past the defaults, and official slot 0 is empty on
    // this console. Both requests return null and leave nothing queued: the count of 3 below is
    // the two resolutions plus the head with other expressions.
    EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Default, nullptr, RFL_DEFAULT_CHAR_MAX, RFLResolution_64, 1),
              nullptr);
    EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Official, nullptr, 0, RFLResolution_64, 1), nullptr);
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 3u);

    // The intermediate database's heads are never shared.
    const RFLAdditionalInfo chosen = Avatar(1);
    // The console started without avatars, so one is placed now and the intermediate database is
    // filled again to take it in. It then holds a single entry: index 0 gives a head and index 1
    // gives null.
    host_rfl::SetOfficialAvatar(0, &chosen);
    ASSERT_EQ(RFLUpdateMiddleDBAsync(&Miis::ms_MiddleDB), RFLErrcode_Success);
    MiiModelInfo* first = MiiManager::CreateModel(RFLDataSource_Middle, &Miis::ms_MiddleDB, 0, RFLResolution_64, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(MiiManager::CreateModel(RFLDataSource_Middle, &Miis::ms_MiddleDB, 0, RFLResolution_64, 1), first);
    EXPECT_EQ(MiiManager::CreateModel(RFLDataSource_Middle, &Miis::ms_MiddleDB, 1, RFLResolution_64, 1), nullptr);
}

// The colour argument takes part in the match only for a direct background. With the
// favourite-colour background it is ignored, so two requests that differ only in colour share one
// icon.
TEST(Miis, IconsShareTheBackgroundColourOnlyWhenItIsDirect)
{
    MiiConsole console;
    Miis::Initialise();
    // Avatar, size and expression are held fixed here, so a different pointer can only come from
    // the background type or the colour.
    const auto create = [](RFLIconBGType type, GXColor colour) {
        return MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 2, 48, 48, RFLExp_Smile, type, colour, false);
    };
    MiiIconInfo* favourite = create(RFLIconBG_Favorite, kRed);
    ASSERT_NE(favourite, nullptr);
    EXPECT_EQ(create(RFLIconBG_Favorite, {0, 0, 255, 0}), favourite);

    MiiIconInfo* direct = create(RFLIconBG_Direct, kRed);
    EXPECT_NE(direct, favourite);
    EXPECT_EQ(create(RFLIconBG_Direct, kRed), direct);
    // Each colour is one step away from kRed in a single channel, so a comparison that left out
    // red, green, blue or alpha would wrongly share the icon.
    for (GXColor near : {GXColor{254, 0, 0, 255}, GXColor{255, 1, 0, 255}, GXColor{255, 0, 1, 255},
                         GXColor{255, 0, 0, 254}})
        EXPECT_NE(create(RFLIconBG_Direct, near), direct);

    // Every other setting counts too.
    EXPECT_NE(MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 2, 48, 32, RFLExp_Smile, RFLIconBG_Favorite, kRed,
                                     false),
              favourite);
    EXPECT_NE(MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 2, 48, 48, RFLExp_Anger, RFLIconBG_Favorite, kRed,
                                     false),
              favourite);
    EXPECT_NE(MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 2, 48, 48, RFLExp_Smile, RFLIconBG_Favorite, kRed,
                                     true),
              favourite);
    uint8_t id[8];
    favourite->GetCreateID(id);
    EXPECT_EQ(std::memcmp(id, DefaultID(2).data, 8), 0);
}

// Objects are shared with a count of holders; the last Destroy frees the
// object and drops its queued creation, which would otherwise write into
// freed memory at the next RenderTextures.
TEST(Miis, DestroyReleasesOneHolderAndTheLastDropsTheQueuedWork)
{
    MiiConsole console;
    Miis::Initialise();
    MiiModelInfo* model = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 4, RFLResolution_64, 1);
    ASSERT_EQ(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 4, RFLResolution_64, 1), model);
    MiiIconInfo* icon = MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 4, 16, 16, RFLExp_Normal,
                                               RFLIconBG_Favorite, kRed, false);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(Miis::ms_RenderTaskList.GetCount(), 2u);

    // Two creations returned this pointer, so it has two holders. The first Destroy succeeds but
    // leaves the head listed and its task queued; the second removes both, and the queue falls
    // from two tasks to the icon's one.
    EXPECT_TRUE(MiiManager::Destroy(model));
    EXPECT_EQ(Miis::ms_ModelInfoList.GetFirst(), model); // still held once
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 2u);
    EXPECT_TRUE(MiiManager::Destroy(model));
    EXPECT_EQ(Miis::ms_ModelInfoList.GetCount(), 0u);
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 1u);
    // The head is gone by now. Destroy reports false for a pointer that is no longer held, and the
    // count of queued tasks is not lowered a second time.
    EXPECT_FALSE(MiiManager::Destroy(model));
    EXPECT_TRUE(MiiManager::Destroy(icon));
    EXPECT_FALSE(MiiManager::Destroy(icon));
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 0u);

    // With both tasks dropped there is nothing to draw, so the frame must not make even the
    // clearing copy.
    const uint32_t copies = host_gx::GetStats().texCopies;
    Miis::RenderTextures();
    EXPECT_EQ(host_gx::GetStats().texCopies, copies);
}

TEST(Miis, RenderTexturesBuildsTheQueueAndClearsTheLargestArea)
{
    MiiConsole console;
    Miis::Initialise();
    MiiModelInfo* model = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 0, RFLResolution_256, 1);
    MiiIconInfo* icon = MiiManager::CreateIcon(RFLDataSource_Default, nullptr, 5, 64, 64, RFLExp_Normal,
                                               RFLIconBG_Direct, kRed, false);
    // A peer's icon whose avatar leaves before the frame is drawn.
    RFLStoreData peer;
    host_rfl::EncodeStoreData(Avatar(7), &peer);
    ASSERT_EQ(RFLAddMiddleDBStoreData(&Miis::ms_NetworkDB[3], &peer), RFLErrcode_Success);
    // This icon is larger than the other two items. As it is never drawn, its 512 x 512 must not
    // count towards the area cleared afterwards, which stays at the model's 256 x 256.
    MiiIconInfo* gone = MiiManager::CreateIcon(RFLDataSource_Middle, &Miis::ms_NetworkDB[3], 0, 512, 512,
                                               RFLExp_Normal, RFLIconBG_Favorite, kRed, false);
    ASSERT_NE(gone, nullptr);
    // Renewing the slot empties the database that the queued task points to. The task must then
    // fail quietly: it leaves the queue, and the icon stays marked as not valid.
    ASSERT_EQ(Miis::RecreateNetworkDatabase(3), RFLErrcode_Success);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(icon, nullptr);

    // The normals get a different format first, so the signed bytes with 6 fraction bits found
    // after the call can only have been set during RenderTextures.
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    const uint32_t copies = host_gx::GetStats().texCopies;
    Miis::RenderTextures();
    EXPECT_TRUE(model->m_bDataValid);
    EXPECT_TRUE(icon->m_bDataValid);
    EXPECT_FALSE(gone->m_bDataValid);
    EXPECT_EQ(Miis::ms_RenderTaskList.GetCount(), 0u);
    const auto* texels = static_cast<const uint8_t*>(icon->m_pTextureBuffer);
    // In this format the top bit marks an opaque texel, followed by five bits each of red, green
    // and blue. Full red is therefore 1 11111 00000 00000, or 0xFC00.
    EXPECT_EQ(host_bytes::Load16(texels), 0xFC00); // opaque red in RGB5A3
    // The last texel sits at byte 64 * 64 * 2 - 2 = 8190 of 8192, so the background is seen to
    // reach the far end of the buffer.
    EXPECT_EQ(host_bytes::Load16(texels + 64 * 64 * 2 - 2), 0xFC00);

    // One clearing copy of the 256 x 256 the library drew into, halved.
    ASSERT_EQ(host_gx::GetStats().texCopies, copies + 1);
    const host_gx::TexCopyRecord& copy = host_gx::GetStats().lastTexCopy;
    EXPECT_EQ(copy.source, (host_gx::Rect{0, 0, 256, 256}));
    EXPECT_EQ(copy.format, GX_CTF_R4);
    // Halving 256 gives 128 texels a side, and at four bits a texel the copy takes 128 * 128 / 2 =
    // 8192 bytes of temporary memory.
    EXPECT_EQ(copy.bytes, 128u * 128u / 2);
    EXPECT_TRUE(copy.clear);
    const host_gx::AttrFormat normals = host_gx::GetState().vtxFormats[GX_VTXFMT2][GX_VA_NRM];
    EXPECT_EQ(normals, (host_gx::AttrFormat{GX_NRM_XYZ, GX_S8, 6}));

    // Built once: the next frame has nothing to do.
    Miis::RenderTextures();
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 1);

    // Without room in the frame's temporary memory the clear is skipped.
    ASSERT_NE(MiiManager::CreateModel(RFLDataSource_Default, nullptr, 1, RFLResolution_128, 1), nullptr);
    // Uses up the frame's temporary memory. Each size is requested until it fails, then halved,
    // from 1 MiB down to 32 bytes, so that no room is left for the clearing copy's buffer.
    for (int size = 1 << 20; size >= 32;) {
        if (KoTempAllocMem1(size) == nullptr)
            size /= 2;
    }
    TTYCapture capture(tty::kSystem);
    Miis::RenderTextures();
    EXPECT_NE(capture.Take().find("no temporary memory"), std::string::npos);
    EXPECT_EQ(host_gx::GetStats().texCopies, copies + 1);
}

// A search answers with two values that belong together: the code names the kind of database and
// the index is a place within it. Index 0 below means the first ghost at one point and a peer's
// avatar at another, so the index means nothing without its code.
TEST(Miis, GhostsAndPeersAreFoundInTheirDatabases)
{
    MiiConsole console;
    Miis::Initialise();
    RFLStoreData ghost;
    host_rfl::EncodeStoreData(Avatar(20), &ghost);
    uint8_t index = 0xEE;
    uint8_t code = 0xEE;
    ASSERT_TRUE(Miis::AddToGhostDatabase(&ghost, Avatar(20).createID.data, &index, &code));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(code, Miis::kCodeGhost);
    host_rfl::EncodeStoreData(Avatar(21), &ghost);
    ASSERT_TRUE(Miis::AddToGhostDatabase(&ghost, Avatar(21).createID.data, &index, &code));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(Miis::FindMiiInAllDatabases(Avatar(20).createID.data, &index, &code));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(code, Miis::kCodeGhost);

    // Damaged data, or an identifier that is not the data's, finds nothing.
    RFLStoreData broken = ghost;
    // One flipped bit is enough for the data to be refused. The call after it passes intact data,
    // for avatar 21, together with the id of avatar 22, and fails because the search goes by the
    // id.
    broken.bytes[10] ^= 1;
    index = code = 0xEE;
    EXPECT_FALSE(Miis::AddToGhostDatabase(&broken, Avatar(22).createID.data, &index, &code));
    EXPECT_FALSE(Miis::AddToGhostDatabase(&ghost, Avatar(22).createID.data, &index, &code));
    EXPECT_EQ(index, 0xEE);
    EXPECT_EQ(code, 0xEE);

    // A peer's avatar in its network slot, gone when the slot is renewed.
    RFLStoreData peer;
    host_rfl::EncodeStoreData(Avatar(30), &peer);
    // Slot 6 is the last network database, so finding this avatar shows that the search goes
    // through to the end of them. The answer does not say which slot held it.
    ASSERT_EQ(RFLAddMiddleDBStoreData(&Miis::ms_NetworkDB[6], &peer), RFLErrcode_Success);
    ASSERT_TRUE(Miis::FindMiiInAllDatabases(Avatar(30).createID.data, &index, &code));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(code, Miis::kCodeNetwork);
    EXPECT_EQ(Miis::RecreateNetworkDatabase(6), RFLErrcode_Success);
    EXPECT_FALSE(Miis::FindMiiInAllDatabases(Avatar(30).createID.data, &index, &code));
    // These are the two values just outside the valid slots, one below the first and one past the
    // last.
    for (int32_t slot : {-1, Miis::kNetworkDatabases})
        EXPECT_EQ(Miis::RecreateNetworkDatabase(slot), RFLErrcode_NotAvailable) << slot;
}

TEST(Miis, RemoteRequestsLoadWhenTheRemoteAnswersAndAgeOutWhenSilent)
{
    MiiConsole console;
    Miis::Initialise();
    const uint32_t now = host_vi::GetRetraceCount();
    // The script line starts with the current retrace count, so that it counts from this moment
    // however many retraces have gone by already.
    const std::string text = std::to_string(now) + " remote1 alone\n";
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    // Channel 0 has no remote: its request waits at the head, then leaves
    // after 60 updates; the answering remote behind it waits its turn.
    Miis::LoadControllerMiis(0);
    Miis::LoadControllerMiis(1);
    Miis::LoadControllerMiis(0); // already waiting: the queue stays as it is
    // Channels run from 0 to 3, so this request is turned away. Of the four calls, only the first
    // two leave an entry in the queue.
    Miis::LoadControllerMiis(4);
    ASSERT_EQ(Miis::ms_AsyncTaskList.GetCount(), 2u);
    // Only the request at the head is tried, so the silent channel 0 holds back channel 1 although
    // that remote would answer. Sixty updates are still within the limit.
    for (int update = 0; update < 60; ++update)
        Miis::UpdateAsync();
    EXPECT_EQ(Miis::ms_AsyncTaskList.GetCount(), 2u);
    EXPECT_EQ(Miis::ms_AsyncStatus, Miis::eIdle);

    TTYCapture capture(tty::kSystem);
    Miis::UpdateAsync(); // the 61st: channel 0 ages out, and so does channel 1 queued with it
    EXPECT_EQ(Miis::ms_AsyncTaskList.GetCount(), 0u);

    // The earlier request aged out, so it has to be made again. With nothing ahead of it, one
    // update takes it off the queue and starts the load, and the next one finishes it.
    Miis::LoadControllerMiis(1);
    Miis::UpdateAsync(); // taken and started
    EXPECT_EQ(Miis::ms_AsyncTaskList.GetCount(), 0u);
    EXPECT_EQ(Miis::ms_CurrentControllerLoading, 1);
    EXPECT_EQ(Miis::ms_AsyncStatus, Miis::eControllerLoading);
    Miis::UpdateAsync(); // done
    EXPECT_EQ(Miis::ms_AsyncStatus, Miis::eIdle);
    const std::string log = capture.Take();
    // The text has to match the log letter for letter, including the spelling in its last line.
    EXPECT_NE(log.find("Controller Miis loaded for chan = 1\nSearching for Controller Miis ....\n"
                       "Searching for Coltroller Miis complete\n"),
              std::string::npos)
        << log;
}

// The head passes leave the engine's state caches telling the truth, so
// the engine's next draw sets what it needs.
TEST(Miis, HeadPassesLeaveTheEnginesCachedStateTrue)
{
    MiiConsole console;
    Miis::Initialise();
    MiiModelInfo* model = MiiManager::CreateModel(RFLDataSource_Default, nullptr, 0, RFLResolution_64, 1);
    ASSERT_NE(model, nullptr);
    Miis::RenderTextures();
    // This refers to the live state, so each check below reads what the latest call left on the
    // chip.
    const host_gx::State& gx = host_gx::GetState();

    // The head's world matrix (translation in its last row) reaches the
    // chip's slot transposed, through the camera's view.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g_hwCamera.m_HWViewMat[r][c] = r == c ? 1.0f : 0.0f;
    // The view keeps its translation in the last column, while the world matrix keeps it in the
    // last row. Moving the view by -10 makes the head's depth 3 - 10 = -7, and a missing transpose
    // would lose the offsets.
    g_hwCamera.m_HWViewMat[2][3] = -10.0f;
    KoMatrix44 world;
    world.SetToIdentity();
    world.SetTranslation(KoVector3(1.0f, 2.0f, 3.0f));

    // As the engine's drawing leaves it: depth test after texturing; the
    // heads lit by a light group's lighting maps once its models have made
    // them this frame, and in their own colours before (a map not made
    // would light them black).
    GXSetZCompLoc(GX_FALSE);
    // The cached flag has to be set together with the chip: 0 stands for depth testing after
    // texturing, 1 for before. If they disagreed at the start, the later checks would prove
    // nothing.
    RVL_gZCompLocMode = 0;
    const uint32_t groupName = Hash("heads");
    KoLightManager::SetCurrentLightGroup(KoLightManager::AddLightGroup(groupName));
    KoPlatformRenderState& lighting = KoGlobalRenderState::ms_PlatformStates;
    // Asking for the two maps brings the textures into being but does not draw them. The first
    // pass below therefore still uses a single stage, and only after both updates does the second
    // pass bind them and use three.
    ASSERT_NE(lighting.GetDiffuseEnvMapTexture(), nullptr);
    ASSERT_NE(lighting.GetSpecEnvMapTexture(50.0f), nullptr);
    MiiModelInfo::PreRenderOpaque(true);
    EXPECT_EQ(gx.numTevStages, 1);
    lighting.DoUpdateDiffEnvMap();
    lighting.DoUpdateSpecEnvMaps(0xFFFFFFFF);
    MiiModelInfo::PreRenderOpaque(true);
    EXPECT_EQ(gx.texMaps[GX_TEXMAP1].object, *lighting.GetDiffuseEnvMapTexture()->m_texinfo.pHWTexture);
    EXPECT_EQ(gx.texMaps[GX_TEXMAP2].object, *lighting.GetSpecEnvMapTexture(50.0f)->m_texinfo.pHWTexture);
    EXPECT_EQ(gx.texMaps[GX_TEXMAP1].object.wrapS, GX_CLAMP);
    // The group stops being the current one before it is removed, so the light manager is not left
    // pointing at it. The chip keeps the second pass's settings, which the next checks read.
    KoLightManager::SetCurrentLightGroup(nullptr);
    KoLightManager::RemoveLightGroup(groupName);
    EXPECT_EQ(gx.numTevStages, 3);
    EXPECT_TRUE(gx.zBeforeTexture);
    EXPECT_EQ(RVL_gZCompLocMode, 1);
    model->RenderOpaque(world, true);
    // Matrix slots are counted in rows of four floats, hence the times four. Entries 3, 7 and 11
    // are the last column of the three rows, which is where the chip expects the translation.
    const float* position = &gx.matrices[GX_PNMTX2 * 4];
    EXPECT_FLOAT_EQ(position[3], 1.0f);
    EXPECT_FLOAT_EQ(position[7], 2.0f);
    EXPECT_FLOAT_EQ(position[11], -7.0f);
    MiiModelInfo::PostRenderOpaque(true);
    // Each pass ends with its own alpha test and the matching cached mode: a threshold of 128 with
    // mode 1 after the opaque pass, 1 with mode 0 after the alpha pass. A cached mode that did not
    // match would let the engine skip a change it needs.
    EXPECT_EQ(gx.alphaCompare, (host_gx::AlphaCompare{GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 1);
    EXPECT_FALSE(gx.zBeforeTexture);
    EXPECT_EQ(RVL_gZCompLocMode, 0);

    MiiModelInfo::PreRenderAlpha(false);
    EXPECT_EQ(gx.numTevStages, 1);
    EXPECT_FALSE(gx.zBeforeTexture);
    model->RenderAlpha(world, false);
    MiiModelInfo::PostRenderAlpha(false);
    EXPECT_EQ(gx.alphaCompare, (host_gx::AlphaCompare{GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0}));
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);

    // The shadow has no separate calls before and after it, so this one call sets the whole state,
    // and the cached depth flag has to follow it. The swap table passes blue on as alpha.
    model->RenderShadow(world);
    EXPECT_EQ(gx.numTevStages, 1);
    EXPECT_TRUE(gx.zBeforeTexture);
    EXPECT_EQ(RVL_gZCompLocMode, 1);
    EXPECT_EQ(gx.swapTables[GX_TEV_SWAP2], (host_gx::SwapTable{GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE}));
}

// A match sends the avatar a local player picked (a console avatar by its
// front-end position, or a default) and keeps another console's in the
// network database of its slot, which takes only data that checks out.
TEST(Miis, TheMatchSendsAPickedAvatarAndKeepsAPeersInItsNetworkDatabase)
{
    MiiConsole console(MakeAvatarArchive(), {{2, Avatar(2)}});
    Miis::Initialise();
    InstallMiiNetAvatars();
    const NetAvatarHooks& hooks = GetNetAvatarHooks();
    RFLStoreData data;
    RFLAdditionalInfo info;
    // The only console avatar is in slot 2 but at front-end position 0, and the position is what
    // the hook takes. Position 1 has nobody and answers None.
    ASSERT_EQ(hooks.getStoreData(0, 0, data.bytes), NetAvatarHooks::Store::Read);
    ASSERT_TRUE(host_rfl::DecodeStoreData(data, &info));
    EXPECT_EQ(info.createID, Avatar(2).createID);
    EXPECT_EQ(hooks.getStoreData(0, 1, data.bytes), NetAvatarHooks::Store::None); // no avatar there
    ASSERT_EQ(hooks.getStoreData(5, 3, data.bytes), NetAvatarHooks::Store::Read);
    ASSERT_TRUE(host_rfl::DecodeStoreData(data, &info));
    // With one console avatar in front, position 3 is default 3 - 1 = 2.
    EXPECT_EQ(info.createID, DefaultID(Miis::GetDefaultDBIndex(3)));

    RFLStoreData peer;
    host_rfl::EncodeStoreData(Avatar(7), &peer);
    hooks.storeNetworkData(4, peer.bytes);
    hooks.storeNetworkData(4, peer.bytes); // the slot starts afresh each time
    // Two stores in a row leave one avatar, not two, so entry 0 is always the latest one accepted.
    ASSERT_EQ(RFLGetMiddleDBStoredSize(&Miis::ms_NetworkDB[4]), 1);
    ASSERT_EQ(RFLGetAdditionalInfo(&info, RFLDataSource_Middle, &Miis::ms_NetworkDB[4], 0), RFLErrcode_Success);
    EXPECT_EQ(info.createID, Avatar(7).createID);
    peer.bytes[74] ^= 0xFF; // its check sum no longer matches
    hooks.storeNetworkData(4, peer.bytes);
    // The slot is emptied before the new data is checked. Refused data therefore leaves it empty,
    // and the avatar stored earlier is gone too.
    EXPECT_EQ(RFLGetMiddleDBStoredSize(&Miis::ms_NetworkDB[4]), 0);
    hooks.storeNetworkData(7, peer.bytes); // no such slot: nothing happens
    // The hooks are global and would outlast this test's console, so they are cleared before it
    // goes down.
    SetNetAvatarHooks({});
}

} // namespace

namespace {

// The racers' heads as the application's hooks make them: each database
// kind reads the avatar from its own source, the console's by front-end
// position and a network avatar from the database of its racer's place;
// nothing for a position or place without one.
TEST(Miis, RacersTakeTheirHeadsFromTheDatabaseTheyName)
{
    MiiConsole console(MakeAvatarArchive(), {{2, Avatar(2)}});
    Miis::Initialise();
    InstallRacerAvatars();
    RacerAvatarHooks& hooks = RacerAvatarHooks::Get();
    RFLStoreData peer;
    host_rfl::EncodeStoreData(Avatar(30), &peer);
    ASSERT_EQ(RFLAddMiddleDBStoreData(&Miis::ms_NetworkDB[3], &peer), RFLErrcode_Success);
    uint8_t index = 0, code = 0;
    host_rfl::EncodeStoreData(Avatar(40), &peer);
    // The ghost database chooses the index, and the cases below use the one returned here instead
    // of assuming a value.
    ASSERT_TRUE(hooks.AddToGhostDatabase(peer, Avatar(40).createID.data, index, code));
    ASSERT_EQ(code, RacerAvatarHooks::kGhost);

    // Each avatar names a database, an index and a racer's place, and the other columns say where
    // its head must come from. Position 0 leads to slot 2, the only one filled; default position 1
    // becomes default 0 behind that avatar; and place 3 picks network database 3.
    const struct {
        RacerAvatarHooks::Avatar avatar;
        RFLDataSource source;
        const RFLMiddleDB* database;
        uint16_t index;
    } cases[] = {
        {{RacerAvatarHooks::kDefault, 1, 0}, RFLDataSource_Default, nullptr, Miis::GetDefaultDBIndex(1)},
        {{RacerAvatarHooks::kConsole, 0, 0}, RFLDataSource_Official, nullptr, 2},
        {{RacerAvatarHooks::kNetwork, 0, 3}, RFLDataSource_Middle, &Miis::ms_NetworkDB[3], 0},
        {{RacerAvatarHooks::kGhost, index, 0}, RFLDataSource_Middle, &Miis::ms_GhostDB, index},
    };
    for (const auto& c : cases) {
        MiiModelInfo* model = hooks.CreateModel(c.avatar);
        ASSERT_NE(model, nullptr) << int{c.avatar.database};
        EXPECT_EQ(model->m_Source, c.source);
        EXPECT_EQ(model->m_pMiddleDB, c.database);
        EXPECT_EQ(model->m_Index, c.index);
        const GXColor colour = model->GetFavoriteColor();
        // The hook packs the colour into one word with red in the top byte and alpha in the
        // lowest, so opaque red would be 0xFF0000FF.
        EXPECT_EQ(hooks.GetFavoriteColor(*model),
                  uint32_t{colour.r} << 24 | uint32_t{colour.g} << 16 | uint32_t{colour.b} << 8 | colour.a);
        // Each head is given back through the hooks as well, so none is still held when the
        // console goes down.
        hooks.Destroy(model);
    }
    EXPECT_EQ(hooks.CreateModel({RacerAvatarHooks::kConsole, 1, 0}), nullptr) << "a position without an avatar";
    EXPECT_EQ(hooks.CreateModel({RacerAvatarHooks::kNetwork, 0, 8}), nullptr) << "past the seven databases";

    MiiIconInfo* icon = hooks.CreateIcon({RacerAvatarHooks::kDefault, 1, 0});
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_uWidth, 64u);
    uint8_t id[8];
    hooks.GetCreateID(*icon, id);
    EXPECT_EQ(std::memcmp(id, DefaultID(Miis::GetDefaultDBIndex(1)).data, sizeof id), 0);
    hooks.Destroy(icon);

    RFLStoreData stored;
    // Only the console's avatar can be read back as store data here. The ghost has a valid index,
    // as the head made from it showed, and is refused all the same.
    EXPECT_TRUE(hooks.GetStoreData({RacerAvatarHooks::kConsole, 0, 0}, stored));
    EXPECT_FALSE(hooks.GetStoreData({RacerAvatarHooks::kGhost, index, 0}, stored)) << "not the library's to give";
    RemoveRacerAvatars();
}

} // namespace
