/*
 * Checks a racer's set-up record on its own, with no disc or script: its defaults, the bounds on
 * its names and override lists, and the animation graph and bone masks built through it. Many
 * checks push a setter past its limit, or give it a name or kind it does not accept, and then look
 * for fields that changed. The node dictionary does not exist until the first node is created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/Assert.h"
#include "foundation/VornHash.h"
#include "resources/KoWriteOnceString.h"
#include "resources/setup/RacerSetup.h"

namespace {

TEST(RacerSetupTest, ConstructionDefaults)
{
    RacerSetup racer(Hash("kivocar"));
    EXPECT_EQ(racer.m_uClassNameFlag, 0x0Bu);
    EXPECT_EQ(racer.m_uUniqueObjectNameHash, Hash("kivocar"));
    EXPECT_EQ(racer.m_uPhysBehaveType, 1u);
    EXPECT_EQ(racer.m_eVehicleRevengeMode, kNotUsed);
    EXPECT_EQ(racer.m_fModelScaling.v, 1.0f);
    // The hash passed to the constructor fills both the unique object name and the rival name, so
    // a racer starts out as its own rival.
    EXPECT_EQ(racer.m_uRivalName, Hash("kivocar"));
    EXPECT_STREQ(racer.m_sLargeResultsPortrait, "Char_Cross.tga");
    EXPECT_STREQ(racer.m_sIngameTextureFile, "Race_Results_Pobo");
    EXPECT_STREQ(racer.m_sIngameTextureObject, "RACE_RESULTS_POBO");
    EXPECT_EQ(racer.m_uBodyShadowMaterialHash, Hash("BodyShadow"));
    for (const RacerModelParams& model : racer.m_aRacerModelParams)
        EXPECT_EQ(model.m_uiForestHash | model.m_uiTreeHash | model.m_uFlags, 0u);
    for (const AnimatedObjectParams* params : racer.m_apAnimatedObjectParams)
        EXPECT_EQ(params, nullptr);
    EXPECT_EQ(racer.m_pAnimNodeDictionary, nullptr);
    EXPECT_EQ(racer.m_VehicleProceduralAnimationOverrides[15].uNodeHash, 0xD3F77803u);
    EXPECT_EQ(racer.m_EngineParams.fTorqueCurveEntry_Revs[15].v, 16000.0f);
    EXPECT_EQ(racer.m_LookAtParams[3].uBoneHash, 0x52BD682Du);
    EXPECT_EQ(racer.m_OcclusionShadowParams.eWheelPos, kShadowWheelInside);
}

// Names longer than their buffers are cut, never written past the end.
TEST(RacerSetupTest, NamesAreCopiedWithABound)
{
    RacerSetup racer(Hash("kivocar"));
    const std::string longName(200, 'a');
    racer.SetName(longName.c_str());
    EXPECT_EQ(std::strlen(racer.m_sName), 31u);
    // The hash is taken from the cut name, 31 letters, and not from the 200 that were passed in.
    EXPECT_EQ(racer.m_uHash, Hash(std::string(31, 'a').c_str()));
    racer.SetDisplayName(longName.c_str());
    EXPECT_EQ(std::strlen(racer.m_sDisplayName), 31u);
    racer.SetResultsPortrait(longName.c_str());
    EXPECT_EQ(std::strlen(racer.m_sResultsPortrait), 63u);
    // One call fills both fields: the file keeps the spelling given, the object name is turned to
    // upper case.
    racer.SetIngameTextureObject("Race_Results_Kivo");
    EXPECT_STREQ(racer.m_sIngameTextureFile, "Race_Results_Kivo");
    EXPECT_STREQ(racer.m_sIngameTextureObject, "RACE_RESULTS_KIVO");
    racer.SetIngameTextureObject(longName.c_str());
    EXPECT_EQ(std::strlen(racer.m_sIngameTextureObject), 63u);
    racer.SetName(nullptr);
    EXPECT_STREQ(racer.m_sName, "");
}

TEST(RacerSetupTest, OverridesStopAtSixteen)
{
    RacerSetup racer(Hash("kivocar"));
    // Hashes 100 to 116 are offered. Entry 15 keeps 115, so the seventeenth, 116, was dropped and
    // did not overwrite the last entry.
    for (uint32_t i = 0; i < 17; ++i)
        racer.AddVehicleProceduralAnimationOverride(100 + i, kRearWheels, 0xD3F77803u);
    EXPECT_EQ(racer.m_uNumVehicleProcduralAnimationOverrides, 16u);
    EXPECT_EQ(racer.m_VehicleProceduralAnimationOverrides[15].uNodeHash, 115u);

    // The revenge list is not allocated until its first override is added, so readers must expect
    // null. It has the same limit of 16.
    EXPECT_EQ(racer.m_aRevengeVehicleProceduralAnimationOverrides, nullptr);
    for (uint32_t i = 0; i < 20; ++i)
        racer.AddRevengeVehicleProceduralAnimationOverride(i, kPropellor, 7);
    ASSERT_NE(racer.m_aRevengeVehicleProceduralAnimationOverrides, nullptr);
    EXPECT_EQ(racer.m_uNumRevengeVehicleProcduralAnimationOverrides, 16u);
    EXPECT_EQ(racer.m_aRevengeVehicleProceduralAnimationOverrides[15].uLinkedNodeHash, 7u);

    // The offset goes to the first used entry of the kind only.
    RacerSetup other(Hash("other"));
    other.AddVehicleProceduralAnimationOverride(1, kRudder, 0);
    other.AddVehicleProceduralAnimationOverride(2, kRudder, 0);
    other.AddVehicleProceduralAnimationOffset(kRudder, 1, 2, 3);
    // No entry is a kElevator, so this offset is dropped; entry 0 keeping z = 3 shows that it was
    // not written there instead.
    other.AddVehicleProceduralAnimationOffset(kElevator, 4, 5, 6);
    EXPECT_EQ(other.m_VehicleProceduralAnimationOverrides[0].vOffset.z, 3.0f);
    EXPECT_EQ(other.m_VehicleProceduralAnimationOverrides[1].vOffset.z, 0.0f);
}

TEST(RacerSetupTest, SmallGettersAndPassengerFlags)
{
    RacerSetup racer(Hash("kivocar"));
    // Passenger index 2 reads model slot 4, so the two numberings differ.
    racer.m_aRacerModelParams[4].m_uFlags = 9;
    EXPECT_EQ(racer.GetPassengerModelFlags(2), 9u);
    EXPECT_EQ(racer.GetPassengerModelFlags(3), 0u);
    EXPECT_TRUE(racer.CheckIfStopped(-0.04f));
    EXPECT_FALSE(racer.CheckIfStopped(0.05f));
}

int s_assertions = 0;
void CountAssertion(const char*, const char*, int) { ++s_assertions; }

// The vehicle has no look-at block: asking for it is a programmer error,
// reported, and never reads before the blocks.
TEST(RacerSetupTest, LookAtClassZeroIsRefused)
{
    RacerSetup racer(Hash("kivocar"));
    racer.m_LookAtParams[0].fLookAtSpeedDelta = 0.5f;
    const AssertHandler previous = SetAssertHandler(&CountAssertion);
    s_assertions = 0;
    // Both ends of the class range are refused: each call raises one assertion and, since the
    // handler returns, falls back to block 0. The 0.5 written there tells it apart from the 0.05
    // that a valid class gives below.
    EXPECT_EQ(racer.GetLookAt_SpeedDelta(kVehicleAnim).v, 0.5f);
    EXPECT_EQ(racer.GetLookAt_SpeedDelta(kNumClasses).v, 0.5f);
    EXPECT_EQ(s_assertions, 2);
    EXPECT_EQ(racer.GetLookAt_SpeedDelta(kPassenger2Anim).v, 0.05f);
    EXPECT_EQ(s_assertions, 2);
    SetAssertHandler(previous);
}

TEST(KoWriteOnceStringTest, FirstAssignmentWins)
{
    KoWriteOnceString s;
    // A null does not use up the one assignment: the next text is still taken.
    s.Set(nullptr);
    EXPECT_EQ(s.Get(), nullptr);
    s.Set("first");
    s.Set("second");
    EXPECT_STREQ(s.Get(), "first");
}

class RacerAnimGraphTest : public ::testing::Test {
protected:
    // Dereferences the dictionary, so a node must have been created first. The result is null when
    // the name has no node.
    const AnimNodeDesc* Node(const char* name) const { return racer.m_pAnimNodeDictionary->FindByHash(Hash(name)); }
    RacerSetup racer{Hash("kivocar")};
};

TEST_F(RacerAnimGraphTest, NodesByKindAndChildren)
{
    racer.AnimNode_Create(Hash("idle"), 1);
    racer.AnimNode_Create(Hash("leaf"), 0);
    racer.AnimNode_Create(Hash("leaf"), 6); // a second entry: look-ups find the first
    // Kind 13 takes up an entry but gets no node, so the count is four while the look-up gives
    // null.
    racer.AnimNode_Create(Hash("ghost"), 13);
    ASSERT_NE(racer.m_pAnimNodeDictionary, nullptr);
    EXPECT_EQ(racer.m_pAnimNodeDictionary->GetNumEntries(), 4u);
    EXPECT_EQ(Node("leaf")->m_eType, kAnimNodeAnimation);
    EXPECT_EQ(Node("idle")->m_eType, kAnimNodeIdleSelect);
    EXPECT_EQ(Node("ghost"), nullptr);
    racer.AnimNode_SetBlendTime(Hash("ghost"), 1.0f); // a name with no node: nothing

    // Slots 0 to 5 are the valid ones for this kind. The loop below goes through the whole child
    // array, which would show a write by the refused slot 6 or the unknown child.
    racer.AnimNode_SetChildNode(Hash("idle"), 5, Hash("leaf"));
    racer.AnimNode_SetChildNode(Hash("idle"), 6, Hash("leaf")); // the kind holds 6 children
    racer.AnimNode_SetChildNode(Hash("idle"), 0, Hash("unknown"));
    EXPECT_EQ(Node("idle")->m_apChildren[5], Node("leaf"));
    for (uint32_t i = 0; i < kMaxAnimNodeChildren; ++i) {
        if (i != 5) {
            EXPECT_EQ(Node("idle")->m_apChildren[i], nullptr);
        }
    }
}

TEST_F(RacerAnimGraphTest, KindIsCheckedBeforeKindFieldsAreWritten)
{
    racer.AnimNode_Create(Hash("leaf"), 0);
    racer.AnimNode_Create(Hash("speed"), 6);
    racer.AnimNode_Create(Hash("drift"), 4);
    racer.AnimNode_Create(Hash("special"), 12);

    // 0x181 is 0x100 + 0x80 + 0x01. On an animation node the two high bits become the two booleans
    // and only 0x01 stays in m_uFlags. The kind 6 node below keeps neither high bit in m_uFlags,
    // and its m_bAdditive stays false.
    racer.AnimNode_SetFlag(Hash("leaf"), 0x181);
    EXPECT_TRUE(Node("leaf")->m_bReverseOrderHack);
    EXPECT_TRUE(Node("leaf")->m_bAdditive);
    EXPECT_EQ(Node("leaf")->m_uFlags, 0x1u);
    racer.AnimNode_SetFlag(Hash("speed"), 0x182);
    EXPECT_EQ(Node("speed")->m_uFlags, 0x2u);
    EXPECT_FALSE(Node("speed")->m_bAdditive);
    // Clearing with the same value empties m_uFlags but leaves m_bAdditive true.
    racer.AnimNode_ClearFlag(Hash("leaf"), 0x181);
    EXPECT_EQ(Node("leaf")->m_uFlags, 0u);
    EXPECT_TRUE(Node("leaf")->m_bAdditive);

    racer.AnimNode_SetLeanDelta(Hash("speed"), 0.25f);
    racer.AnimNode_SetLeanDelta(Hash("drift"), 0.25f);
    EXPECT_EQ(Node("speed")->m_fLeanDelta, 0.0f);
    EXPECT_EQ(Node("drift")->m_fLeanDelta, 0.25f);

    const std::string longName(40, 'w');
    racer.AnimNode_SetAnimation(Hash("leaf"), longName.c_str());
    racer.AnimNode_SetAnimation(Hash("speed"), "walk");
    racer.AnimNode_SetBoneMask(Hash("speed"), 5);
    EXPECT_EQ(std::strlen(Node("leaf")->m_sAnimationName), 31u);
    // The stored name is cut to 31 letters but the hash covers all 40, so hashing the stored text
    // would not give m_uiAnimHash.
    EXPECT_EQ(Node("leaf")->m_uiAnimHash, Hash(longName.c_str()));
    EXPECT_EQ(Node("speed")->m_uiAnimHash, 0xFFFFFFFFu);
    EXPECT_EQ(Node("speed")->m_uBoneMask, 0xD3F77803u);

    // Index 15 is stored, and the call with 16 must not disturb it. The kind 4 node ignores the
    // call even for index 0.
    racer.AnimNode_RevengeSetChildFlags(Hash("special"), 15, 0xAB);
    racer.AnimNode_RevengeSetChildFlags(Hash("special"), 16, 0xCD);
    racer.AnimNode_RevengeSetChildFlags(Hash("drift"), 0, 0xEF);
    EXPECT_EQ(Node("special")->m_auChildFlags[15], 0xABu);
    EXPECT_EQ(Node("drift")->m_auChildFlags[0], 0u);
}

TEST_F(RacerAnimGraphTest, StateRegistration)
{
    racer.AnimNode_AddForState(kStateRaceIdle, Hash("idle"), true); // no dictionary yet: nothing
    EXPECT_EQ(racer.m_pAnimNodeDictionary, nullptr);
    racer.AnimNode_Create(Hash("idle"), 0);
    racer.AnimNode_Create(Hash("hop"), 0);
    racer.AnimNode_AddForState(kStateRaceIdle, Hash("idle"), true);
    // Entry 0 is already bound to a state, so a second state appends entry 2 with the same node
    // pointer. The node's own m_uState follows the latest registration, here kStatePodium.
    racer.AnimNode_AddForState(kStatePodium, Hash("idle"), false); // a second state: a shared entry
    // The first state ends up in uiNextState and the second in uiCurrState. Entry 1 had no state
    // yet, so no entry is added.
    racer.AnimNode_AddForStateTransition(kStateJump, kStateLand, Hash("hop"));
    racer.AnimNode_AddForState(200, Hash("hop"), false); // not a racer state
    const AnimNodeDictionary& d = *racer.m_pAnimNodeDictionary;
    ASSERT_EQ(d.GetNumEntries(), 3u);
    EXPECT_EQ(d.GetEntry(0).uiFlags, 0x14);
    EXPECT_EQ(d.GetEntry(0).uiCurrState, kStateRaceIdle);
    EXPECT_EQ(d.GetEntry(2).uiFlags, 0x24);
    EXPECT_EQ(d.GetEntry(2).pAnimNode, d.GetEntry(0).pAnimNode);
    EXPECT_EQ(Node("idle")->m_uState, kStatePodium);
    EXPECT_EQ(d.GetEntry(1).uiFlags, 0x08);
    EXPECT_EQ(d.GetEntry(1).uiNextState, kStateJump);
    EXPECT_EQ(d.GetEntry(1).uiCurrState, kStateLand);
}

TEST_F(RacerAnimGraphTest, DictionaryAndBoneMasksRefuseWhatDoesNotFit)
{
    for (uint32_t i = 0; i < AnimNodeDictionary::kMaxEntries + 3; ++i)
        racer.AnimNode_Create(1000 + i, 0);
    EXPECT_EQ(racer.m_pAnimNodeDictionary->GetNumEntries(), AnimNodeDictionary::kMaxEntries);
    // This one fits although the dictionary is full, since the node's own entry has no state yet.
    racer.AnimNode_AddForState(kStateBoost, 1000, false);
    racer.AnimNode_AddForState(kStateBoost, 1000, false); // would need a new entry
    EXPECT_EQ(racer.m_pAnimNodeDictionary->GetNumEntries(), AnimNodeDictionary::kMaxEntries);

    // Five requests leave two masks: the repeated upper adds nothing, the third name finds no
    // room, and Trailer is not a known object. Passenger2 maps to slot 4.
    racer.AnimBoneMask_Create(Hash("Passenger2"), Hash("upper"));
    racer.AnimBoneMask_Create(Hash("Passenger2"), Hash("upper"));
    racer.AnimBoneMask_Create(Hash("Passenger2"), Hash("lower"));
    racer.AnimBoneMask_Create(Hash("Passenger2"), Hash("third"));
    racer.AnimBoneMask_Create(Hash("Trailer"), Hash("upper"));
    for (uint32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(racer.m_apAnimatedObjectParams[slot], nullptr);
    const AnimatedObjectParams* params = racer.m_apAnimatedObjectParams[4];
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->m_uiNumBoneMasks, 2u);
    EXPECT_EQ(params->m_BoneMasks[1].uiHash, Hash("lower"));

    // Bones 0 to 31 are kept and 32 to 39 are dropped.
    for (uint32_t bone = 0; bone < 40; ++bone)
        racer.AnimBoneMask_AddBone(Hash("Passenger2"), Hash("upper"), bone);
    // An unknown mask name changes nothing, which the zero bone count of the second mask shows.
    racer.AnimBoneMask_AddBone(Hash("Passenger2"), Hash("never"), 1);
    racer.AnimBoneMask_SetBaseAnim(Hash("Passenger2"), Hash("upper"), 77);
    EXPECT_EQ(params->m_BoneMasks[0].uiNumBones, 32u);
    EXPECT_EQ(params->m_BoneMasks[0].uiBones[31], 31u);
    EXPECT_EQ(params->m_BoneMasks[0].uBaseAnimHash, 77u);
    EXPECT_EQ(params->m_BoneMasks[1].uiNumBones, 0u);
}

} // namespace
