/*
 * Tests the parts of SaveData that act on the running game: defaults, change detection, resetting
 * profiles, and pushing stored options out to sound, brightness and controllers. The options leave
 * through the progress hooks, so the fixture installs hooks that write down each call and the
 * tests compare those records. Hooks, pad schemes and g_SaveData are global, so whatever a test
 * changes there has to be put back.
 */
#include "progress/SaveData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "progress/ProgressHooks.h"

namespace {

// The hooks record what they are asked, while the test lives.
struct Calls {
    std::vector<float> brightness;
    std::vector<int> padModes;
    std::vector<std::string> controllers; // "controller mode flagA flagB"
    std::vector<std::string> mixGroups;   // "event attenuation [mute|unmute]"
    int schemeNotices = 0;
};
// The hooks capture nothing, so they find the running test's record through this pointer. It is
// null between tests, so it must be set whenever the hooks are installed.
Calls* g_calls = nullptr;

class SaveDataTest : public ::testing::Test {
protected:
    // m_data is built before this body runs, so nothing its construction does is recorded. The pad
    // schemes are static and outlive a test, which is why they are cleared both here and in the
    // destructor.
    SaveDataTest()
    {
        g_calls = &m_calls;
        // The hooks are given by position: brightness, pad mode, controller, mixer group, one left
        // empty, and the notice of new schemes. Reordering the hook structure means reordering
        // this list.
        SetProgressHooks({[](float b) { g_calls->brightness.push_back(b); },
                          [](uint8_t mode) { g_calls->padModes.push_back(mode); },
                          [](int32_t c, uint8_t mode, bool a, bool b) {
                              g_calls->controllers.push_back(std::to_string(c) + " " + std::to_string(mode) + " " +
                                                             std::to_string(a) + " " + std::to_string(b));
                          },
                          [](uint32_t event, uint16_t attenuation, bool setMute, bool mute) {
                              // The mute state is written only when the call asks to set it, so a
                              // plain volume change reads "4AFBBB6E 1800" with nothing after it.
                              char text[48];
                              std::snprintf(text, sizeof text, "%08X %u%s", event, attenuation,
                                            setMute ? (mute ? " mute" : " unmute") : "");
                              g_calls->mixGroups.push_back(text);
                          },
                          nullptr, [] { ++g_calls->schemeNotices; }});
        for (int8_t& scheme : SaveData::ms_yPadSchemes)
            scheme = SaveData::kNoPadScheme;
    }
    ~SaveDataTest() override
    {
        // The hooks come out before g_calls is cleared, since one called afterwards would write
        // through a null pointer.
        SetProgressHooks({});
        for (int8_t& scheme : SaveData::ms_yPadSchemes)
            scheme = SaveData::kNoPadScheme;
        g_calls = nullptr;
    }

    Calls m_calls;
    std::unique_ptr<SaveData> m_data = std::make_unique<SaveData>();
};

TEST_F(SaveDataTest, AFreshImageHasDefaultOptionsAndNoGhosts)
{
    EXPECT_EQ(m_data->m_uCurrentLicence, 0u);
    for (const SaveOptionsData& options : m_data->m_OptionsData) {
        EXPECT_EQ(options.m_RuleData.m_iNumRacers, 8);
        EXPECT_EQ(options.m_RuleData.m_iNumLaps, 3);
        EXPECT_EQ(options.m_RuleData.m_eItemTypes, eIT_ALL);
        EXPECT_TRUE(options.m_ControlData[15].dummy);
        EXPECT_EQ(options.m_AudioData.m_iSpeechVolume, 90);
        EXPECT_EQ(options.m_DisplayData.m_iBrightness, 50);
    }
    for (const GhostSaveDataStruct& ghost : m_data->m_GhostSaveData.m_GhostSaveData)
        EXPECT_EQ(ghost.m_uiCompressedSize, 0u);
    for (const TournamentInfo& gp : m_data->m_Licence[3].m_LicenceData.m_Tournaments)
        EXPECT_EQ(gp.m_uBestPosition, 255);
    // The global image took its snapshot as it was made.
    EXPECT_TRUE(g_fSavedOptionsInitialised);
    // Takes the snapshot that HaveOptionsChanged compares with; a fresh image then has nothing
    // changed.
    m_data->SaveLoadOrInitDone();
    EXPECT_FALSE(m_data->HaveOptionsChanged());
}

TEST_F(SaveDataTest, OnlyTheOptionsThatMatterCountAsChanged)
{
    m_data->m_uCurrentLicence = 1;
    m_data->SaveLoadOrInitDone();
    SaveOptionsData& options = m_data->m_OptionsData[1];
    options.m_ControlData[3].dummy = false;
    EXPECT_FALSE(m_data->HaveOptionsChanged()) << "control entries are not compared";
    m_data->m_OptionsData[0].m_AudioData.m_iPlayList = 4;
    EXPECT_FALSE(m_data->HaveOptionsChanged()) << "another profile's options";
    options.m_AudioData.m_iPlayList = 2;
    EXPECT_TRUE(m_data->HaveOptionsChanged());
    // A new snapshot clears the play list change, so the brightness step from 50 to 51 has to be
    // noticed by itself.
    m_data->SaveLoadOrInitDone();
    options.m_DisplayData.m_iBrightness = 51;
    EXPECT_TRUE(m_data->HaveOptionsChanged());
}

TEST_F(SaveDataTest, ReInitOfOneProfileKeepsTheGhostsWhileAnotherIsInUse)
{
    auto& ghost = m_data->m_GhostSaveData.m_GhostSaveData[5];
    ghost.m_uiCompressedSize = 40;
    ghost.m_CompressedGhostClip[0] = 7;
    m_data->m_uCurrentLicence = 3;
    m_data->m_OptionsData[2].m_AudioData.m_iMusicVolume = 10;
    m_data->m_GameProgressSaveData[2].m_GameProgressSaveData.bAchievementComplete[0] = 1;
    // The ghosts are shared by the profiles, so a reset of one may clear them only when no profile
    // is in use. All are made blank and profile 0 is then put in use, which has to keep the ghosts
    // through the first ReInit(2). The second runs with all four blank.
    for (Licence& licence : m_data->m_Licence)
        licence.m_LicenceData.m_bBlankLicence = true;
    m_data->m_Licence[0].m_LicenceData.m_bBlankLicence = false; // in use

    m_data->ReInit(2);
    EXPECT_EQ(ghost.m_uiCompressedSize, 40u);
    EXPECT_EQ(m_data->m_OptionsData[2].m_AudioData.m_iMusicVolume, 90);
    EXPECT_EQ(m_data->m_GameProgressSaveData[2].m_GameProgressSaveData.bAchievementComplete[0], 0);
    EXPECT_TRUE(m_data->m_Licence[2].GetLicenceIsBlank());

    m_data->m_Licence[0].m_LicenceData.m_bBlankLicence = true;
    m_data->ReInit(2);
    EXPECT_EQ(ghost.m_uiCompressedSize, 0u) << "no profile left in use";
    EXPECT_EQ(ghost.m_CompressedGhostClip[0], 0);

    TTYCapture tty(tty::kGame);
    m_data->m_OptionsData[0].m_AudioData.m_iMusicVolume = 11;
    m_data->ReInit(4);
    EXPECT_EQ(m_data->m_OptionsData[0].m_AudioData.m_iMusicVolume, 11) << "no profile 4";
    EXPECT_NE(tty.Take().find("no profile 4"), std::string::npos);
    m_data->ReInit(-1);
    EXPECT_EQ(m_data->m_OptionsData[0].m_AudioData.m_iMusicVolume, 90);
    EXPECT_EQ(m_data->m_uCurrentLicence, 3u) << "never changed by ReInit";
}

TEST_F(SaveDataTest, SetCurrentLicenceActsOnTheGlobalImage)
{
    // The global image is shared with other tests, so its current profile is kept and put back at
    // the end. The checks are EXPECTs, which do not leave the test early and so cannot skip that.
    const uint32_t saved = g_SaveData.m_uCurrentLicence;
    m_data->SetCurrentLicence(2);
    EXPECT_EQ(g_SaveData.m_uCurrentLicence, 2u);
    EXPECT_EQ(m_data->m_uCurrentLicence, 0u);
    g_SaveData.SetCurrentLicence(4);
    EXPECT_EQ(g_SaveData.m_uCurrentLicence, 2u) << "no profile 4";
    g_SaveData.m_uCurrentLicence = saved;
}

TEST_F(SaveDataTest, VolumesMapToAttenuations)
{
    struct Case {
        int volume;
        uint16_t attenuation;
    };
    // The expected values follow (1 - volume) * 3600: 0.01 gives 3564, 0.5 gives 1800 and 0.9
    // gives 360. Silence is the exception, with 10000 where the formula would give 3600.
    for (const Case c : {Case{0, 10000}, Case{1, 3564}, Case{50, 1800}, Case{90, 360}, Case{100, 0}})
        EXPECT_EQ(SaveAudioData::VolumeAttenuation(static_cast<float>(c.volume / 100.0)), c.attenuation) << c.volume;
}

// The stored volumes and the commentary's switch reach the mixer's groups:
// music, effects, speech, then the commentator.
TEST_F(SaveDataTest, AudioOptionsReachTheMixer)
{
    struct Case {
        int32_t music, effects, speech;
        bool commentator;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {90, 90, 90, true, {"6A6A861C 360", "4AFBBB6E 360", "0DCB6852 360", "A2E41095 0 unmute"}},
        {0, 1, 50, false, {"6A6A861C 10000", "4AFBBB6E 3564", "0DCB6852 1800", "A2E41095 10000 mute"}},
        {100, 100, 0, true, {"6A6A861C 0", "4AFBBB6E 0", "0DCB6852 10000", "A2E41095 0 unmute"}},
    };
    for (const Case& c : cases) {
        SaveAudioData audio;
        audio.m_iMusicVolume = c.music;
        audio.m_iEffectsVolume = c.effects;
        audio.m_iSpeechVolume = c.speech;
        audio.m_bCommentatorEnabled = c.commentator;
        // Each case compares the whole list, order included, so calls left from the case before
        // would fail it.
        m_calls.mixGroups.clear();
        audio.ApplyOptions();
        EXPECT_EQ(m_calls.mixGroups, c.groups) << c.music;
    }
    // A setter pushes its one group; without the hook nothing happens.
    m_calls.mixGroups.clear();
    SaveAudioData::SetEffectsVolume(0.5f);
    EXPECT_EQ(m_calls.mixGroups, std::vector<std::string>{"4AFBBB6E 1800"});
    SetProgressHooks({});
    SaveAudioData::SetMusicVolume(0.0f);
    EXPECT_EQ(m_calls.mixGroups.size(), 1u);
}

TEST_F(SaveDataTest, BrightnessAndPadSchemesReachThePlatform)
{
    m_data->m_OptionsData[0].m_DisplayData.m_iBrightness = 30;
    m_data->m_OptionsData[0].m_DisplayData.ApplyOptions();
    EXPECT_EQ(m_calls.brightness, std::vector<float>{0.3f});

    SaveData::ms_yPadSchemes[0] = 1;
    SaveData::ms_yPadSchemes[1] = 2;
    SaveData::ms_yPadSchemes[2] = 3;
    // Schemes 1, 2 and 3 are sent as modes 0, 1 and 2, and the unset fourth as 255. Both flags are
    // set for scheme 1 alone.
    m_data->ReprogramControllers(6);
    EXPECT_EQ(m_calls.padModes, std::vector<int>{6});
    EXPECT_EQ(m_calls.controllers, (std::vector<std::string>{"0 0 1 1", "1 1 0 0", "2 2 0 0", "3 255 0 0"}));
    EXPECT_EQ(m_calls.schemeNotices, 1) << "the scripts hear of the new schemes";
    // The stored scheme comes back as it is, an unset one reads as 1, and an index past the four
    // controllers gives 0.
    EXPECT_EQ(SaveData::GetControllerConfig(2), 3);
    EXPECT_EQ(SaveData::GetControllerConfig(3), 1) << "unset";
    EXPECT_EQ(SaveData::GetControllerConfig(4), 0);
}

} // namespace
