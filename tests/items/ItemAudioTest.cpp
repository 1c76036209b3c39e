#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../audio/interface/FacadeFixture.h"
#include "GameTimeScope.h"
#include "ItemProfileWorkbook.h"
#include "TTYCapture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "camera/KoCameraManager.h"
#include "foundation/VornHash.h"
#include "items/AnimAudioData_Item.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfile.h"
#include "items/manager/ItemProfileManager.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// Sound actions by what they do.
constexpr uint32_t kStartAppear = 0xF4610E4F;
constexpr uint32_t kStartMove = 0x26E107A2;
constexpr uint32_t kStartHit = 0xC6320496;
constexpr uint32_t kStartMiss = 0x50B97C51;
constexpr uint32_t kStopMove = 0x1BB6F7AC;
constexpr uint32_t kStopAll = 0x4D5920C4;
constexpr uint16_t kMoveBit = 1u << 3;
constexpr uint16_t kHitBit = 1u << 7;

// The rocket's sounds: a looping MOVE, one-shot APPEAR and HIT; the mine's
// MOVE does not loop.
const char* const kItemAudioEvents = R"(<?xml version="1.0"?>
<xo_level2>
  <sounder><id name="ITEM_ROCKET_MOVE"/><source_data name="hum"/><type value="3D"/><loop value="1"/></sounder>
  <sounder><id name="ITEM_ROCKET_APPEAR"/><source_data name="beep"/><type value="3D"/></sounder>
  <sounder><id name="ITEM_ROCKET_HIT"/><source_data name="beep"/><type value="3D"/></sounder>
  <sounder><id name="ITEM_MINE_MOVE"/><source_data name="beep"/><type value="3D"/></sounder>
</xo_level2>
)";

// Profiles: the rocket's pool of 2 named on two sheets, the mine's pool of
// 1, a box whose pool is empty, and the empty column without a name.
const char* const kItemAudioCommon = "name,                 Empty:string, rocket:string, mine:string, box:string\n"
                                     "AudioItemName:string, ,             ROCKET,        MINE,        BOX\n"
                                     "AudioPoolQty:int,     0,            2,             1,           0\n";
const char* const kItemAudioMission = "name,                 rocket2:string\n"
                                      "AudioItemName:string, ROCKET\n"
                                      "AudioPoolQty:int,     5\n";

class ItemAudio : public FacadeFixture {
protected:
    ItemAudio()
    {
        m_disc.Write("Audio/items.xml", kItemAudioEvents);
        m_disc.Mount();
        SetupManager::RegisterItemSetup("Plain", nullptr)->m_bAllowDynamicPoolAutoDeletion = false;
        ItemManager::Initialise();
        ItemProfileManager::Init(m_profiles.Data());
        m_savedGameType = RaceHandler::GetGameType();
        RaceHandler::SetGameType(kGameType_Race, 0);
        RaceHandler::SetTo(STATE_Racing);
        m_savedViews = KoCameraManager::ms_uNumViews;
        KoCameraManager::ms_uNumViews = 1;
    }
    ~ItemAudio() override
    {
        ItemManager::Cleanup(false);
        ItemProfileManager::Shutdown();
        SetupManager::Destroy();
        RaceHandler::SetGameType(m_savedGameType, 0);
        KoCameraManager::ms_uNumViews = m_savedViews;
    }

    // The library with the items' sounds, and the pools built from them.
    void Build()
    {
        ASSERT_EQ(Start(16, 1), 0u);
        Load();
        ASSERT_EQ(XoAudioInterface::LoadAudioXML("items.xml", 1, nullptr, nullptr), 0u);
        ItemManager::FixupAudioPools();
    }
    // An item of the profile at `x` along the listener's axis.
    Item* Make(const char* profile, float x = 0.0f)
    {
        Item* item = ItemManager::AddItem(Hash("Plain"), false, false, false, 0, 0);
        EXPECT_NE(item, nullptr);
        item->m_pItemProfile = ItemProfileManager::FindProfile(profile, 0);
        EXPECT_NE(item->m_pItemProfile, nullptr) << profile;
        item->m_vPosition = KoVector3(x, 0.0f, 0.0f);
        return item;
    }
    static XoAL2_Noise* Slot(const Item& item, uint32_t slot)
    {
        return item.m_pAIC != nullptr ? item.m_pAIC->m_pNoiseArray[slot] : nullptr;
    }
    static bool Playing(const XoAL2_Noise* noise)
    {
        return noise != nullptr && noise->GetStatus() == XoAL2_Noise_Status_Started;
    }
    // Logic steps of the item, each followed by a frame of the audio.
    static void Steps(Item& item, int count)
    {
        for (int i = 0; i < count; ++i) {
            ++GameTime::ms_uiFrameCount;
            item.UpdateNoiseSlots();
            Frames(1);
        }
    }

    GameTimeScope m_clock;
    std::unique_ptr<Racer> m_launcher = std::make_unique<Racer>();
    ItemProfileWorkbook m_profiles{{{"common", kItemAudioCommon}, {"mission", kItemAudioMission}}};
    uint32_t m_savedGameType = 0;
    uint32_t m_savedViews = 1;
};

const ItemManager::sAudioItemListEntry* PoolNamed(const char* name)
{
    for (uint32_t i = 0; i < ItemManager::kMaxAudioPools; ++i)
        if (const auto* pool = ItemManager::GetAudioPool(i); pool != nullptr && std::strcmp(pool->pFixupName, name) == 0)
            return pool;
    return nullptr;
}

// One pool per audio item name, however many profiles share it; the second
// says so. Each container holds an instance of every event the kind has.
TEST_F(ItemAudio, ProfilesSharingANameMakeOnePoolOfInstancedSounds)
{
    TTYCapture tty(tty::kAudio);
    Build();
    const std::string said = tty.Take();
    EXPECT_EQ(CountOf(said, "Audio Item List Entry ROCKET already exists\n"), 1);
    EXPECT_NE(said.find("Item Hash 0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", XoAL0_Hash_String("ITEM_ROCKET_MOVE"));
        return std::string(hex);
    }() + " 'ITEM_ROCKET_MOVE'\n"), std::string::npos);

    const auto* rocket = PoolNamed("ROCKET");
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->uiAicQty, 2u);
    EXPECT_TRUE(rocket->bFixedUp);
    for (uint32_t c = 0; c < 2; ++c) {
        const AudioItemContainer* container = rocket->audioPoolList[c];
        ASSERT_NE(container, nullptr);
        EXPECT_NE(container->m_pNoiseArray[3], nullptr);
        EXPECT_NE(container->m_pNoiseArray[7], nullptr);
        EXPECT_EQ(container->m_pNoiseArray[8], nullptr); // the rocket has no MISS
    }
    // Each container plays its own instances.
    EXPECT_NE(rocket->audioPoolList[0]->m_pNoiseArray[3], rocket->audioPoolList[1]->m_pNoiseArray[3]);

    // The box's pool is empty: its items never get a container.
    const auto* box = PoolNamed("BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->uiAicQty, 0u);
    Item* boxItem = Make("box");
    EXPECT_FALSE(ItemManager::RequestAudioResource(boxItem));
    EXPECT_EQ(boxItem->m_pAIC, nullptr);
}

// With both containers lent, a third item takes the one whose holder is
// farther from the listener; that holder's loop stops. Asking again while
// holding gives false.
TEST_F(ItemAudio, AnExhaustedPoolLendsTheFarthestHoldersContainer)
{
    Build();
    Item* near = Make("rocket", 10.0f);
    Item* far = Make("rocket", 90.0f);
    Item* third = Make("rocket2", 50.0f);
    near->PerformAudioAction(kStartMove, false);
    far->PerformAudioAction(kStartMove, false);
    ASSERT_NE(near->m_pAIC, nullptr);
    ASSERT_NE(far->m_pAIC, nullptr);
    AudioItemContainer* farContainer = far->m_pAIC;
    EXPECT_TRUE(Playing(Slot(*far, 3)));
    EXPECT_FALSE(ItemManager::RequestAudioResource(far));

    EXPECT_TRUE(ItemManager::RequestAudioResource(third));
    EXPECT_EQ(third->m_pAIC, farContainer);
    EXPECT_EQ(farContainer->m_pItem, third);
    EXPECT_EQ(far->m_pAIC, nullptr);
    EXPECT_FALSE(Playing(farContainer->m_pNoiseArray[3]));
    EXPECT_NE(near->m_pAIC, nullptr);
    // The loser still wants its loop: it plays again with the next container.
    EXPECT_EQ(far->m_bfActiveNoiseArray, kMoveBit);
}

// The item manager's logic step gives a container back to an item that
// lost its own while it still wants a sound; silent items take none.
TEST_F(ItemAudio, TheLogicStepReturnsAContainerToAnItemThatStillWantsOne)
{
    Build();
    Item* near = Make("rocket", 10.0f);
    Item* far = Make("rocket", 90.0f);
    near->PerformAudioAction(kStartMove, false);
    far->PerformAudioAction(kStartMove, false);
    Item* silent = Make("rocket2", 50.0f);
    ASSERT_TRUE(ItemManager::RequestAudioResource(silent)); // far's, taken
    ASSERT_EQ(far->m_pAIC, nullptr);
    Item* other = Make("rocket", 5.0f);

    ItemManager::UpdateLogic();
    EXPECT_NE(far->m_pAIC, nullptr);
    EXPECT_NE(near->m_pAIC, nullptr);
    EXPECT_EQ(silent->m_pAIC, nullptr); // the farther holder of the two
    EXPECT_EQ(other->m_pAIC, nullptr);
}

// Outside racing and waiting for finishers no container is lent.
TEST_F(ItemAudio, NoContainerIsLentOutsideTheRace)
{
    Build();
    Item* item = Make("rocket");
    RaceHandler::SetTo(STATE_Countdown);
    EXPECT_FALSE(ItemManager::RequestAudioResource(item));
    item->PerformAudioAction(kStartMove, false);
    EXPECT_EQ(item->m_pAIC, nullptr);
    EXPECT_EQ(item->m_bfActiveNoiseArray, kMoveBit); // wanted all the same
    RaceHandler::SetTo(STATE_WaitingForFinishers);
    EXPECT_TRUE(ItemManager::RequestAudioResource(item));
}

// A hit that cannot get a container records the slot, plays nothing and
// keeps the announcer quiet; one that plays calls it.
TEST_F(ItemAudio, AHitWithoutAContainerIsOnlyWanted)
{
    Build();
    Racer* launcher = m_launcher.get(); // outlives the items, which keep it
    launcher->m_uRacerID = 2;
    Item* a = Make("mine");
    Item* b = Make("mine");
    a->m_pLaunchRacer = launcher;
    b->m_pLaunchRacer = launcher;
    a->PerformAudioAction(kStartMove, false); // the mine's only container
    ASSERT_NE(a->m_pAIC, nullptr);

    RaceHandler::SetTo(STATE_Countdown); // b's request fails
    const float before = CommentaryManager::fRaceActivity;
    b->PerformAudioAction(kStartHit, false);
    EXPECT_EQ(b->m_bfActiveNoiseArray, kHitBit);
    EXPECT_EQ(b->m_bfActiveNoisePlayed, 0);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before);
    b->PerformAudioAction(kStartMiss, false);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before);

    Item* rocket = Make("rocket");
    rocket->m_pLaunchRacer = launcher;
    RaceHandler::SetTo(STATE_Racing);
    rocket->PerformAudioAction(kStartHit, false);
    EXPECT_TRUE(Playing(Slot(*rocket, 7)));
    EXPECT_EQ(CommentaryManager::fRaceActivity, before + 1.0f);
}

// APPEAR only for the main item of a launch; for any other not even wanted.
TEST_F(ItemAudio, AppearIsForTheMainLaunchWeaponOnly)
{
    Build();
    Item* item = Make("rocket");
    item->Set(Item::kMainLaunchWeapon, false);
    item->PerformAudioAction(kStartAppear, false);
    EXPECT_EQ(item->m_bfActiveNoiseArray, 0);
    EXPECT_EQ(item->m_pAIC, nullptr);
    item->Set(Item::kMainLaunchWeapon, true);
    item->PerformAudioAction(kStartAppear, false);
    EXPECT_EQ(item->m_bfActiveNoiseArray, 1);
    EXPECT_TRUE(Playing(Slot(*item, 0)));
}

// Stopping a looping slot stops it at once; a one-shot is left to end.
// Stop-all without a container keeps what is wanted.
TEST_F(ItemAudio, StopsLetOneShotsFinish)
{
    Build();
    Item* rocket = Make("rocket");
    rocket->PerformAudioAction(kStartMove, false);
    rocket->PerformAudioAction(kStopMove, false);
    EXPECT_EQ(rocket->m_bfActiveNoiseArray, 0);
    EXPECT_FALSE(Playing(rocket->m_pAIC->m_pNoiseArray[3]));

    Item* mine = Make("mine");
    mine->PerformAudioAction(kStartMove, false);
    XoAL2_Noise* move = Slot(*mine, 3);
    mine->PerformAudioAction(kStopMove, false);
    EXPECT_EQ(mine->m_bfActiveNoiseArray, 0);
    EXPECT_EQ(mine->m_bfActiveNoisePlayed, 0);
    EXPECT_TRUE(Playing(move));

    Item* loose = Make("rocket");
    RaceHandler::SetTo(STATE_Countdown);
    loose->PerformAudioAction(kStartMove, false);
    loose->PerformAudioAction(kStopAll, false);
    EXPECT_EQ(loose->m_bfActiveNoiseArray, kMoveBit);

    RaceHandler::SetTo(STATE_Racing);
    rocket->PerformAudioAction(kStartMove, false);
    AudioItemContainer* held = rocket->m_pAIC;
    rocket->PerformAudioAction(kStopAll, false);
    EXPECT_EQ(rocket->m_pAIC, nullptr);
    EXPECT_FALSE(held->m_bAllocated);
    EXPECT_EQ(rocket->m_bfActiveNoiseArray, 0);
    EXPECT_FALSE(Playing(held->m_pNoiseArray[3]));
}

// In split screen the sounds start without a position; alone they are
// placed at the item.
TEST_F(ItemAudio, SplitScreenStartsSoundsWithoutAPosition)
{
    Build();
    KoCameraManager::ms_uNumViews = 2;
    Item* split = Make("rocket", 40.0f);
    split->PerformAudioAction(kStartHit, false);
    ASSERT_NE(Slot(*split, 7), nullptr);
    EXPECT_EQ(Slot(*split, 7)->GetType(), XoAL1_ChannelType_2D);
    EXPECT_EQ(Slot(*split, 7)->GetPosition().x, 0.0f);

    KoCameraManager::ms_uNumViews = 1;
    Item* alone = Make("rocket", 30.0f);
    alone->PerformAudioAction(kStartHit, false);
    ASSERT_NE(Slot(*alone, 7), nullptr);
    EXPECT_EQ(Slot(*alone, 7)->GetType(), XoAL1_ChannelType_3D);
    EXPECT_EQ(Slot(*alone, 7)->GetPosition().x, 30.0f);
}

// An item whose wanted slots are one-shots gives its container back the
// step after the last one ended; a loop no longer wanted is stopped by the
// next step, and one that ended is started again while wanted.
TEST_F(ItemAudio, TheUpkeepRetiresOneShotsAndKeepsLoopsGoing)
{
    Build();
    Item* item = Make("rocket");
    item->PerformAudioAction(kStartHit, false);
    AudioItemContainer* held = item->m_pAIC;
    ASSERT_NE(held, nullptr);
    int steps = 0;
    while (Playing(held->m_pNoiseArray[7]) && steps < 100) {
        Steps(*item, 1);
        ++steps;
        EXPECT_EQ(item->m_pAIC != nullptr, Playing(held->m_pNoiseArray[7]) || item->m_bfActiveNoiseArray != 0);
    }
    ASSERT_LT(steps, 100);
    EXPECT_NE(item->m_pAIC, nullptr); // the sound ended during the last frame
    Steps(*item, 1);
    EXPECT_EQ(item->m_pAIC, nullptr);
    EXPECT_EQ(item->m_bfActiveNoiseArray, 0);
    EXPECT_FALSE(held->m_bAllocated);

    item->PerformAudioAction(kStartMove, false);
    XoAL2_Noise* move = Slot(*item, 3);
    move->Stop(); // ended by the mixer
    Steps(*item, 1);
    EXPECT_TRUE(Playing(move));
    // MOVE wanted no more; the MISS slot (no sound) keeps the container.
    item->m_bfActiveNoiseArray = 1u << 8;
    item->m_bfActiveNoisePlayed = 0;
    ++GameTime::ms_uiFrameCount;
    item->UpdateNoiseSlots();
    EXPECT_FALSE(Playing(move));
    EXPECT_NE(item->m_pAIC, nullptr);
}

// Animation frames start the item's slots at the animation's place: each
// entry of the clip whose frame (twice the list's) lies in the window, ends
// included, even when the window wraps; skipped entries and hashes that are
// no sound action do nothing.
TEST_F(ItemAudio, AnimationFramesInTheWindowPerformTheirSoundActions)
{
    Build();
    RaceHandler::SetTo(STATE_Countdown); // the slots are only wanted
    const uint32_t clip = Hash("Spin");
    AnimAudioEntry entries[] = {
        {0, kStartHit, clip, 5.0f},                        // frame 10
        {AnimAudioData_Item::kSkipEntryFlag, kStartMove, clip, 5.0f},
        {0, Hash("NotASound"), clip, 5.0f},
        {0, kStartMiss, Hash("Other"), 5.0f},
    };
    AnimAudioData source;
    source.m_AnimAudioEntryData = entries;
    source.m_NumAnimEntries = 4;
    Item* item = Make("rocket");
    AnimAudioData_Item sounds(source, item);
    sounds.m_Position = KoVector3(1.0f, 2.0f, 3.0f);

    struct Window {
        float start, end;
        bool passed;
    };
    const Window windows[] = {
        {10.0f, 20.0f, true}, {0.0f, 10.0f, true},  {10.5f, 20.0f, false}, {0.0f, 9.5f, false},
        {25.0f, 10.0f, true}, {25.0f, 5.0f, false}, {8.0f, 3.0f, true},
    };
    for (const Window& w : windows) {
        item->m_bfActiveNoiseArray = 0;
        item->m_SpecialPositionSet = false;
        sounds.Process(clip, w.start, w.end, 30.0f);
        EXPECT_EQ(item->m_bfActiveNoiseArray, w.passed ? kHitBit : 0) << w.start << ".." << w.end;
        EXPECT_EQ(item->m_SpecialPositionSet, w.passed) << w.start << ".." << w.end;
    }
    EXPECT_EQ(item->m_SpecialPosition.y, 2.0f);
}

} // namespace
