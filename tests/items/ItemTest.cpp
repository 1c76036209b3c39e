#include "ItemFixture.h"

#include <cmath>

#include "items/ItemPackedStates.h"
#include "resources/formats/LogicDataImage.h"

namespace {

// Deactivation's respawn decision: what holds the item back, and what it
// counts down when nothing does.
TEST_F(ItemFixture, DeactivationStartsARespawnCountdownOnlyWhenNothingHoldsItBack)
{
    struct Row {
        const char* name;
        const char* setup;
        bool neverRespawn, viewer, sequenced, noRespawn, noRespawnUntilActivate;
        bool counting;
        float spawnTime;
    };
    const Row rows[] = {
        {"timed", "Timed", false, false, false, false, false, true, 1.0f},
        {"no respawn time", "Plain", false, false, false, false, false, false, 0.0f},
        {"sequenced without a time", "Plain", false, false, true, false, false, true, 0.0f},
        {"sequenced with a time counts on the sequence", "Timed", false, false, true, false, false, true, 0.0f},
        {"never respawn", "Timed", true, false, false, false, false, false, 0.0f},
        {"never respawn in the viewer", "Timed", true, true, false, false, false, true, 1.0f},
        {"asked not to respawn", "Timed", false, false, false, true, false, false, 0.0f},
        {"held until activated", "Timed", false, false, false, false, true, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetGameType(row.viewer ? Item::kGameType_Viewer : 1);
        Item* item = Take(row.setup);
        item->Activate(false, false);
        ASSERT_TRUE(item->GetFlag(CollidableBody::kActive));
        item->Set(Item::kNeverRespawn, row.neverRespawn);
        item->Set(Item::kHasSequenceData, row.sequenced);
        item->Set(Item::kNoRespawnUntilActivate, row.noRespawnUntilActivate);
        item->Deactivate(row.noRespawn);
        EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
        EXPECT_FALSE(item->GetFlag(CollidableBody::kVisible));
        EXPECT_EQ(item->Get(Item::kInRespawnCountdown), row.counting);
        EXPECT_EQ(item->m_fCurrentSpawnTime, row.spawnTime);
    }
}

// A timed item counts down only while synced, then comes back faded in.
TEST_F(ItemFixture, ATimedItemRespawnsAfterItsTimeCountedWhileSynced)
{
    Item* item = Take("Timed");
    item->Activate(false, false);
    item->Deactivate(false);
    item->Set(Item::kRespawnSynced, false);
    for (int i = 0; i < 60; ++i)
        Step(*item);
    EXPECT_EQ(item->m_fCurrentSpawnTime, 1.0f);
    item->Set(Item::kRespawnSynced, true);
    int steps = 0;
    while (!item->GetFlag(CollidableBody::kActive) && steps < 100) {
        Step(*item);
        ++steps;
    }
    EXPECT_TRUE(item->GetFlag(CollidableBody::kActive));
    EXPECT_NEAR(steps, 1.0f / kStep, 1.0f);
}

// "No respawn" from a script holds the item, except in the viewer, where
// every item comes back.
TEST_F(ItemFixture, TheViewerIgnoresNoRespawnRequests)
{
    for (const bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "viewer" : "race");
        SetGameType(viewer ? Item::kGameType_Viewer : 1);
        Item* item = Take("Timed");
        item->Activate(false, false);
        item->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
        EXPECT_EQ(item->Get(Item::kNoRespawnUntilActivate), !viewer);
        EXPECT_EQ(item->Get(Item::kInRespawnCountdown), false);
        item->Set(Item::kInRespawnCountdown, true);
        item->m_fCurrentSpawnTime = kStep;
        Step(*item);
        EXPECT_EQ(item->GetFlag(CollidableBody::kActive), viewer);
    }
}

// A sequenced item does not appear when asked: it waits for its slot on
// the spawn sequence, and at its exact start time it appears even unsynced.
TEST_F(ItemFixture, ASequencedItemWaitsForItsSlot)
{
    Item* item = Take("Plain");
    item->Set(Item::kHasSequenceData, true);
    item->m_fSequenceStartFrameTime = 2.0f;
    item->m_fSequenceFrameSpacingTimeActual = 1.0f;
    item->ChangeUpdateState(Item::kState_Activated, false, false, false);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(item->Get(Item::kInRespawnCountdown));

    item->Set(Item::kRespawnSynced, false);
    ItemManager::SetSequencerFrameTimer(1.5f); // between slots
    Step(*item);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
    ItemManager::SetSequencerFrameTimer(3.05f); // near a later slot, but not synced
    Step(*item);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
    ItemManager::SetSequencerFrameTimer(2.02f); // within 0.03 s of the start
    Step(*item);
    EXPECT_TRUE(item->GetFlag(CollidableBody::kActive));
    EXPECT_NEAR(item->m_fSequenceFrameErrorTime, 0.0f, 1e-6f); // cleared by the activation

    item->Deactivate(false);
    item->Set(Item::kRespawnSynced, true);
    ItemManager::SetSequencerFrameTimer(4.95f); // 0.05 s before a later slot, synced
    Step(*item);
    EXPECT_TRUE(item->GetFlag(CollidableBody::kActive));
}

// After a network collision the item gives up when the sync timer runs
// out, unless it still has health or is invincible.
TEST_F(ItemFixture, HealthAndInvincibilityOutliveTheRespawnSyncTimeout)
{
    struct Row {
        const char* name;
        uint32_t health;
        bool invincible;
        bool survives;
    };
    for (const Row& row : {Row{"bare", 0, false, false}, Row{"with health", 5, false, true},
                           Row{"invincible", 0, true, true}}) {
        SCOPED_TRACE(row.name);
        Item* item = Take("Plain");
        item->Activate(false, false);
        item->SetHealth(row.health);
        item->Set(Item::kIsInvincible, row.invincible);
        item->Set(Item::kRespawnSynced, false);
        item->StartRespawnTimerIn(0.05f);
        for (int i = 0; i < 2; ++i)
            Step(*item);
        EXPECT_TRUE(item->GetFlag(CollidableBody::kActive));
        Step(*item);
        EXPECT_EQ(item->GetFlag(CollidableBody::kActive), row.survives);
        EXPECT_TRUE(item->Get(Item::kRespawnSynced));
    }
}

// With an expire length of 0 the script hears "ItemState_Expire" on the
// step the life runs out and on no other; a longer length tells it every
// step from there on.
TEST_F(ItemFixture, TheScriptIsToldToExpireAsTheLifeRunsOut)
{
    for (const float expireLength : {0.0f, 0.1f}) {
        SCOPED_TRACE(expireLength);
        Item* item = Take("Watched");
        item->Activate(false, false);
        EXPECT_EQ(static_cast<uint32_t>(Global("lastState")), Item::kState_Activated);
        item->m_fExpireAnimTimeLength = expireLength;
        const int before = Global("expires");
        int firstTold = -1;
        for (int i = 0; i < 60; ++i) {
            const float lifeBefore = item->m_fLifeSpanRemaining;
            Step(*item);
            if (Global("expires") != before && firstTold < 0) {
                firstTold = i;
                EXPECT_LE(item->m_fLifeSpanRemaining, expireLength + 1e-6f);
                EXPECT_GT(lifeBefore, expireLength - 1e-6f);
            }
        }
        ASSERT_GE(firstTold, 0);
        const int told = Global("expires") - before;
        if (expireLength == 0.0f)
            EXPECT_EQ(told, 1);
        else
            EXPECT_NEAR(told, expireLength / kStep, 1.0f);
        EXPECT_LE(item->m_fLifeSpanRemaining, 0.0f);
        item->Deactivate(true);
        EXPECT_EQ(static_cast<uint32_t>(Global("lastState")), Item::kState_Deactivated);
    }
}

// A half-speed item runs its logic on even logic steps only.
TEST_F(ItemFixture, AHalfSpeedItemRunsOnEvenStepsOnly)
{
    Item* item = Take("Watched");
    item->Activate(false, false);
    item->SetFlag(CollidableBody::kHalfSpeed, true);
    GameTime::ms_uiLogicFrameCount = 0;
    float life = item->m_fLifeSpanRemaining;
    for (int i = 1; i <= 6; ++i) {
        Step(*item);
        const bool even = (GameTime::ms_uiLogicFrameCount & 1u) == 0;
        EXPECT_EQ(item->Think(), even);
        EXPECT_EQ(item->m_fLifeSpanRemaining < life, even) << "step " << i;
        life = item->m_fLifeSpanRemaining;
    }
}

// A partial re-initialisation keeps who launched the item and what it
// targets; a full one forgets them and clears the marks they hold.
TEST_F(ItemFixture, ReInitialisationKeepsOrDropsLauncherAndTargets)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "partial");
        Item* item = Make("Plain");
        Item* launcher = Make("Plain");
        Item* target = Make("Plain");
        item->m_pLaunchItem = launcher;
        item->m_pTargetedItem = target;
        target->m_pTargetedByItem = item;
        item->Set(Item::kMainLaunchWeapon, false);
        item->Set(Item::kFiredBackDownTrack, true);
        item->ReInitialiseItem(full);
        EXPECT_EQ(item->m_pLaunchItem, full ? nullptr : launcher);
        EXPECT_EQ(item->m_pTargetedItem, full ? nullptr : target);
        EXPECT_EQ(target->m_pTargetedByItem, full ? nullptr : item);
        EXPECT_EQ(item->Get(Item::kMainLaunchWeapon), full);
        EXPECT_EQ(item->Get(Item::kFiredBackDownTrack), !full);
        EXPECT_TRUE(item->Get(Item::kRespawnSynced));
    }
}

// The ground-check phase stays below the interval; no interval keeps it.
TEST_F(ItemFixture, ReInitialisationReducesTheGroundCheckPhase)
{
    struct Row {
        int32_t phase, interval, expected;
    };
    for (const Row& row : {Row{7, 3, 1}, Row{2, 3, 2}, Row{7, 0, 7}}) {
        Item* item = Take("Plain");
        item->m_iForceToGroundDelayStart = row.phase;
        item->m_iForceToGroundDelayWait = row.interval;
        item->ReInitialiseItem(false);
        EXPECT_EQ(item->m_iForceToGroundDelayStart, row.expected) << row.phase << " every " << row.interval;
    }
}

// A locator marked never-respawn and sequenced gives a sequenced item that
// never comes back, placed on the sequence by the locator's multipliers.
TEST_F(ItemFixture, LocatorFlagsMakeASequencedItemThatNeverRespawns)
{
    Viff::LogicData::Locator locator{};
    locator.m_uFlags = Item::kLocator_NeverRespawn | Item::kLocator_Sequenced;
    locator.m_fSequenceInterSpawnMultiplier = 4.0f;
    locator.m_fSequenceStartFrameMultiplier = 3.0f;
    Item* item = ItemManager::AddItem(Hash("Timed"), true, true, false, 0, 0);
    ASSERT_NE(item, nullptr);
    item->SetLogicLocator(&locator);
    item->m_fSequenceFrameSpacingTimeSingle = 0.5f;
    item->SetupItem(item->GetItemSetup());
    EXPECT_TRUE(item->Get(Item::kHasSequenceData));
    EXPECT_TRUE(item->Get(Item::kNeverRespawn));
    EXPECT_EQ(item->m_fSequenceFrameSpacingTimeActual, 2.0f);
    EXPECT_EQ(item->m_fSequenceStartFrameTime, 1.5f);
    item->Activate(false, false);
    item->Deactivate(false);
    EXPECT_FALSE(item->Get(Item::kInRespawnCountdown));
    item->SetLogicLocator(nullptr);
}

// A single mine's state packs into 6 bytes and back; the flag states into one.
TEST(ItemPackedStatesTest, TheMineStateAndTheFlagStatesRoundTrip)
{
    ItemPackedStates sent;
    sent.m_PackedItem_Mine_Single.mLength.m_Data = 1234.5f;
    sent.m_PackedItem_Mine_Single.mNormalisedPosition.m_Data = KoVector3(0.0f, 0.6f, 0.8f);
    sent.m_PackedItem_Shield.mbState.m_Data = true;
    EXPECT_EQ(sent.m_PackedItem_Mine_Single.GetNumPackedBytes(), sizeof(sent.m_PackedItem_Mine_Single.mBuffer));
    ASSERT_TRUE(sent.m_PackedItem_Mine_Single.Pack(sent.m_PackedItem_Mine_Single.mBuffer, 6));
    ASSERT_TRUE(sent.m_PackedItem_Shield.Pack(sent.m_PackedItem_Shield.mBuffer, 1));

    ItemPackedStates received;
    ASSERT_TRUE(received.m_PackedItem_Mine_Single.UnPack(sent.m_PackedItem_Mine_Single.mBuffer, 6));
    ASSERT_TRUE(received.m_PackedItem_Shield.UnPack(sent.m_PackedItem_Shield.mBuffer, 1));
    EXPECT_NEAR(received.m_PackedItem_Mine_Single.mLength.m_Data, 1234.5f, 10000.0f / 65535.0f);
    const KoVector3 at = received.m_PackedItem_Mine_Single.mNormalisedPosition.m_Data;
    EXPECT_NEAR(at.y, 0.6f, 0.01f);
    EXPECT_NEAR(at.z, 0.8f, 0.01f);
    EXPECT_TRUE(received.m_PackedItem_Shield.mbState.m_Data);
    EXPECT_FALSE(received.m_PackedItem_Mine_Single.UnPack(sent.m_PackedItem_Mine_Single.mBuffer, 5));
}

} // namespace
