#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SoundRecorder.h"
#include "VehicleFixture.h"
#include "audio/al2/vehicle/XoAL2_Component_Mechanics.h"
#include "audio/game/CM_CommentTable.h"
#include "collision/body/SurfaceType.h"
#include "framework/GameTime.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/services/VehicleAudioNames.h"

namespace {

class VehicleSoundTest : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        VehicleSoundHooks::Set(&sounds);
        std::strcpy(setup->m_sName, "blaze");
        m_savedFrameTime = GameTime::ms_fLastFrameTime;
    }
    void TearDown() override
    {
        VehicleFixture::TearDown();
        VehicleSoundHooks::Set(nullptr);
        ResetSurfaceTypes();
        GameTime::ms_fLastFrameTime = m_savedFrameTime;
    }
    // A surface with an audio event name; its sounds exist when added.
    SurfaceType& AddSurface(const std::string& name, const std::string& audioName)
    {
        SurfaceType& s = g_surfaceTypes[g_numSurfaceTypes++];
        std::snprintf(s.mName, sizeof(s.mName), "%s", name.c_str());
        std::snprintf(s.mAudioEventName, sizeof(s.mAudioEventName), "%s", audioName.c_str());
        s.mNameHash = Hash(s.mName);
        s.mAudioEventHash = Hash(s.mAudioEventName);
        g_surfaceTypesLookup.Insert(&s);
        return s;
    }
    SurfaceType& AddSoundingSurface(const std::string& name, const std::string& audioName)
    {
        for (const char* suffix : {"_ROADNOISE", "_SKID_SIDE", "_SPINOUT", "_LANDING"})
            sounds.Add(audioName + suffix);
        return AddSurface(name, audioName);
    }
    void Stand(Vehicle& v, SurfaceType* fl, SurfaceType* rl, SurfaceType* fr, SurfaceType* rr)
    {
        SurfaceType* under[] = {fl, rl, fr, rr};
        for (uint32_t i = 0; i < kMaxNumWheels; ++i)
            v.m_wheel[i].m_pSurface = under[i];
    }
    // The name of the surface the vehicle's sound index stands for.
    static std::string ChosenName(const Vehicle& v)
    {
        const int32_t i = v.Audio_ChooseSurface();
        return i < 0 ? "none" : v.m_SurfaceType[i]->mName;
    }

    SoundRecorder sounds;

private:
    float m_savedFrameTime = 0.0f;
};

TEST_F(VehicleSoundTest, TheSurfaceSoundFollowsWhatMostWheelsStandOn)
{
    SurfaceType& grass = AddSoundingSurface("grass", "GRASS");
    SurfaceType& road = AddSoundingSurface("road", "TARMAC");
    SurfaceType& mud = AddSurface("mud", "MUD"); // no sounds: not kept
    Vehicle& v = Make();
    ASSERT_EQ(v.m_NoiseListIterator, 2u);

    struct Case {
        SurfaceType* fl;
        SurfaceType* rl;
        SurfaceType* fr;
        SurfaceType* rr;
        const char* chosen;
    } cases[] = {
        {&grass, &grass, &grass, &road, "grass"},  // three and one
        {&road, &grass, &grass, &grass, "grass"},  // the rear-left three
        {&grass, &grass, &road, &road, "grass"},   // two and two: the front-left pair
        {&road, &road, &grass, &grass, "road"},
        {&road, &grass, &mud, &grass, "grass"},    // the rear-left pair across
        {&road, &grass, &mud, nullptr, "road"},    // all apart: front-left
        {nullptr, &grass, &road, &road, "road"},   // the right pair
        {&mud, &mud, &mud, &mud, "none"},          // a surface without sounds
        {nullptr, nullptr, nullptr, nullptr, "none"},
    };
    for (const Case& c : cases) {
        Stand(v, c.fl, c.rl, c.fr, c.rr);
        EXPECT_EQ(ChosenName(v), c.chosen) << (c.fl ? c.fl->mName : "-") << " " << (c.fr ? c.fr->mName : "-");
    }
    // A computer racer never plays surface sounds.
    racer->human = false;
    Stand(v, &grass, &grass, &grass, &grass);
    EXPECT_EQ(ChosenName(v), "none");
}

TEST_F(VehicleSoundTest, AtMostTwentyFourSurfacesKeepTheirSounds)
{
    for (int i = 0; i < 30; ++i)
        AddSoundingSurface("s" + std::to_string(i), "S" + std::to_string(i));
    // Two surfaces sharing an audio event are one sounding surface.
    AddSurface("s0_again", "S0");
    Vehicle& v = Make();
    EXPECT_EQ(v.m_NoiseListIterator, Vehicle::kMaxSurfaceNoises);
    for (uint32_t i = 0; i < v.m_NoiseListIterator; ++i)
        EXPECT_NE(std::string(v.m_SurfaceType[i]->mName), "s0_again");
}

TEST_F(VehicleSoundTest, AShortBoostStillRampsTheEngineForThirtySteps)
{
    RecordingNoise& start = sounds.Add("COMMON_BOOST_S");
    RecordingNoise& loop = sounds.Add("COMMON_BOOST_L");
    RecordingNoise& end = sounds.Add("COMMON_BOOST_E");
    sounds.Add("QX_BLAZE_POS");
    Vehicle& v = Make();
    std::vector<float> multipliers;
    int loopStartedAt = -1;
    for (int step = 0; step < 40; ++step) {
        v.m_pCarEngine->m_bDashActive = step < 10;
        v.Audio_ProcessBoost();
        multipliers.push_back(v.m_AudioBoostSpeedMultiplier);
        if (loopStartedAt < 0 && loop.starts > 0)
            loopStartedAt = step;
    }
    EXPECT_EQ(start.starts, 1);
    // Step 0 lights the boost; steps 1 to 31 climb n = 0 .. 30.
    EXPECT_FLOAT_EQ(multipliers[1], 1.0f);
    EXPECT_NEAR(multipliers[16], 1.5f, 1e-5f);
    EXPECT_NEAR(multipliers[31], 2.0f, 1e-5f);
    EXPECT_EQ(loopStartedAt, 31);
    // The boost was long over: the loop stops at once, the end plays, and the
    // engine falls back.
    EXPECT_EQ(loop.stops, 1);
    EXPECT_EQ(end.starts, 1);
    EXPECT_FLOAT_EQ(multipliers.back(), 1.0f);
    EXPECT_EQ(v.m_AudioBoostState, AudioBoostState_Stopped);
    // The loop's start came with the driver's pleased line.
    EXPECT_EQ(sounds.speech.size(), 1u);
}

TEST_F(VehicleSoundTest, SplitScreenPlaysSurfaceSoundsFlatWithTheDistanceAttenuation)
{
    SurfaceType& road = AddSoundingSurface("road", "TARMAC");
    for (uint32_t views : {1u, 2u}) {
        racer->views = views;
        Vehicle& v = Make();
        v.Audio_SetEngineActivation();
        Stand(v, &road, &road, &road, &road);
        v.m_bOnGround = true;
        v.m_bVehicleLanded = true;
        v.UpdateAudio_Vehicle();
        RecordingNoise& roadNoise = *sounds.Find("TARMAC_ROADNOISE");
        RecordingNoise& landing = *sounds.Find("TARMAC_LANDING");
        EXPECT_TRUE(roadNoise.playing) << views;
        EXPECT_TRUE(landing.playing) << views;
        const XoAL1_ChannelType expected = views == 1 ? XoAL1_ChannelType_3D : XoAL1_ChannelType_2D;
        EXPECT_EQ(roadNoise.GetType(), expected);
        EXPECT_EQ(landing.GetType(), expected);
        // At rest the road sound is at its quietest: 1200 + 2400.
        EXPECT_EQ(roadNoise.volume, 3600u + v.m_AudioDistanceAttn);
        roadNoise.playing = landing.playing = false;
    }
}

TEST_F(VehicleSoundTest, AComputerVehicleFadesWithDistanceAndStopsItsEngineFarAway)
{
    racer->human = false;
    racer->controlType = kControlType_Ai;
    RecordingNoise& engine = sounds.Add("KART_RED_ENEX_MAX");
    Vehicle& v = Make();
    ASSERT_NE(v.m_AudioComponent_Mechanics, nullptr);
    v.Audio_SetEngineActivation();
    const float farSq = setup->m_VehicleParams.fMinVehicleAudioDistanceSqrd.v;
    struct Case {
        float distanceSq;
        uint16_t attenuation; // in split screen; none in one view
        bool engineOn;
    } cases[] = {{400.0f, 0, true},     {1500.0f, 2400, true}, {2600.0f, 4800, true}, {farSq + 1.0f, 0, false},
                 {100.0f, 0, true},     {farSq, 4800, true}};
    // The racer answers the worst distance its search may give.
    for (const uint32_t views : {2u, 1u}) {
        racer->views = views;
        for (const Case& c : cases) {
            racer->nearestAudibleSq = c.distanceSq;
            v.UpdateAudio_Vehicle();
            EXPECT_EQ(v.m_AudioDistanceAttn, views > 1 ? c.attenuation : 0) << views << " " << c.distanceSq;
            EXPECT_EQ(engine.playing, c.engineOn) << views << " " << c.distanceSq;
        }
    }
}

TEST_F(VehicleSoundTest, EachVoiceKindWaitsTwentySecondsBetweenCues)
{
    sounds.Add("QX_BLAZE_POS");
    Vehicle& v = Make();
    v.VOTriggerPositive(false);
    ASSERT_EQ(sounds.speech.size(), 1u);
    EXPECT_EQ(sounds.speech[0].lifetimeMs, 3000u);
    GameTime::ms_fLastFrameTime = 0.125f;
    for (int i = 0; i < 159; ++i) // 19.875 seconds
        v.UpdateAudio_Vehicle();
    v.VOTriggerPositive(false);
    EXPECT_EQ(sounds.speech.size(), 1u);
    v.UpdateAudio_Vehicle(); // 20 seconds since the first
    v.VOTriggerPositive(false);
    EXPECT_EQ(sounds.speech.size(), 2u);
}

TEST_F(VehicleSoundTest, AFarPositionalCueIsLostAndStillCostsItsWait)
{
    RecordingNoise& pos = sounds.Add("QX_BLAZE_POS");
    Vehicle& v = Make();
    racer->SetPosition(KoVector3(2001.0f, 0.0f, 0.0f));
    v.VOTriggerPositive(true);
    EXPECT_TRUE(sounds.speech.empty());
    racer->SetPosition(KoVector3(10.0f, 0.0f, 0.0f));
    v.VOTriggerPositive(true);
    EXPECT_TRUE(sounds.speech.empty());
    // Another kind is not held back, and a heard cue is placed.
    sounds.Add("QX_BLAZE_ATTACK");
    Vehicle& again = Make();
    racer->SetPosition(KoVector3(10.0f, 0.0f, 0.0f));
    again.VOTriggerAttack();
    ASSERT_EQ(sounds.speech.size(), 1u);
    RecordingNoise& attack = *sounds.Find("QX_BLAZE_ATTACK");
    EXPECT_EQ(attack.GetType(), XoAL1_ChannelType_3D);
    EXPECT_FLOAT_EQ(attack.position.x, 10.0f);
    EXPECT_EQ(pos.starts, 0);
}

// The driver's comments are named after its voice, and its kart asks for
// the announcer's lines about it (by the driver's voice name and its lead
// comment); a kart without a driver's voice asks for none.
TEST_F(VehicleSoundTest, CommentaryHashesComeFromTheDriversVoiceName)
{
    struct Case {
        const char* setupName;
        uint32_t gain;    // eComType_GainPosition
        uint32_t finFail; // eComType_ResultFailedToFinish
        const char* announced; // the voice whose lines the kart asks for, or none
    } cases[] = {
        {"blaze", XoAL0_Hash_String("GAIN_BLAZE"), XoAL0_Hash_String("FINFAIL_BLAZE"), "BLAZE"},
        {"morbel", XoAL0_Hash_String("GAIN_MORBEL"), XoAL0_Hash_String("FINFAIL_MORBEL"), "MORBEL"},
        {"traffic", XoAL0_Hash_String("GAIN_xxx"), XoAL0_Hash_String("FINFAIL_xxx"), nullptr},
        {"nobody", 0, 0, nullptr},
    };
    sounds.Add("QX_XXX_RCE_WON");
    for (const Case& c : cases) {
        std::strcpy(setup->m_sName, c.setupName);
        sounds.announcerLines.clear();
        Vehicle& v = Make();
        if (c.announced != nullptr) {
            ASSERT_EQ(sounds.announcerLines.size(), 1u) << c.setupName;
            EXPECT_EQ(sounds.announcerLines[0].first, c.announced);
            EXPECT_EQ(sounds.announcerLines[0].second, v.GetCommentaryHash(eComType_InTheLead));
        } else {
            EXPECT_TRUE(sounds.announcerLines.empty()) << c.setupName;
        }
        EXPECT_EQ(v.GetCommentaryHash(eComType_GainPosition), c.gain) << c.setupName;
        EXPECT_EQ(v.GetCommentaryHash(eComType_ResultFailedToFinish), c.finFail) << c.setupName;
        EXPECT_EQ(v.GetCommentaryHash(eComType_MAX), 0u);
        EXPECT_EQ(v.GetCommentaryHash(static_cast<eComType>(-1)), 0u);
        // Without speech no voice sound is looked up.
        if (std::strcmp(c.setupName, "blaze") != 0) {
            for (XoAL2_Noise* voice : v.m_NoiseCharVO)
                EXPECT_EQ(voice, nullptr);
        }
        v.VOTriggerWin();
        EXPECT_TRUE(sounds.speech.empty());
    }
}

// Every racer speaks, and the announcer names exactly the drivers who
// speak: a name the vehicles do not give is a comment nobody can trigger,
// and a speaker he has no comments for is a racer he never names.
TEST(VehicleAudioNames, EveryRacerSpeaksAndTheAnnouncerNamesEverySpeaker)
{
    std::set<std::string> speaking;
    for (uint32_t i = 0; i < kAudioNameMapCount; ++i) {
        if (std::strcmp(kAudioNameMap[i].szCommentarySuffix, kNoSpeechSuffix) != 0) {
            EXPECT_TRUE(speaking.insert(kAudioNameMap[i].szCommentarySuffix).second) << kAudioNameMap[i].szGameName;
        }
    }
    EXPECT_EQ(std::set<std::string>(CM_DriverVoices.begin(), CM_DriverVoices.end()), speaking);
    for (const char* racer : {"blaze", "marla", "sable", "drovik", "morbel", "gizmar", "crowd", "avatar"}) {
        const sAudioNameMap* row = FindAudioNameMap(racer);
        ASSERT_NE(row, nullptr) << racer;
        EXPECT_STRNE(row->szCommentarySuffix, kNoSpeechSuffix) << racer;
    }
}

TEST_F(VehicleSoundTest, FallingOutSoundsOnlyWhileRacing)
{
    RecordingNoise& fall = sounds.Add("COMMON_FALLOUT");
    sounds.Add("QX_BLAZE_NEG");
    racer->racing = false;
    Vehicle& v = Make();
    v.TriggerFallOutWorld();
    EXPECT_EQ(fall.starts, 0);
    EXPECT_TRUE(sounds.speech.empty());
    racer->racing = true;
    v.TriggerFallOutWorld();
    EXPECT_EQ(fall.starts, 1);
    ASSERT_EQ(sounds.speech.size(), 1u);
    EXPECT_EQ(sounds.speech[0].noise, sounds.Find("QX_BLAZE_NEG"));
}

TEST_F(VehicleSoundTest, TheBuiltEngineHasItsPartsAndItsSoundsFoundByPrefix)
{
    for (const char* name : {"KART_ENG_STRT", "KART_EN_MAX", "KART_EN_MIN", "KART_EXH_STRT", "KART_EX_MAX",
                             "KART_EX_MIN", "KART_GEAR_CHANGE", "KART_HORN"})
        sounds.Add(name);
    Vehicle& v = Make();
    ASSERT_NE(v.m_AudioComponent_Mechanics, nullptr);
    EXPECT_EQ(v.m_AudioComponent_Mechanics->GetPartCount(), 3); // engine, exhaust, gearbox
    EXPECT_EQ(v.m_NoiseCharacterCommon[3], sounds.Find("KART_HORN"));
    // Silent until the engine is activated; then every layer plays.
    v.UpdateAudio_Vehicle();
    EXPECT_FALSE(sounds.Find("KART_EN_MIN")->playing);
    v.Audio_SetEngineActivation();
    v.UpdateAudio_Vehicle();
    for (const char* name : {"KART_EN_MAX", "KART_EN_MIN", "KART_EX_MAX", "KART_EX_MIN"})
        EXPECT_TRUE(sounds.Find(name)->playing) << name;
}

} // namespace
