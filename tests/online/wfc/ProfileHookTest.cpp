#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "online/NetManager.h"
#include "online/wfc/Usr.h"
#include "online/wfc/Wfc.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"

namespace {

// The global save data as a test found it, put back after.
struct SavedProfiles : ::testing::Test {
    SavedProfiles() : image(kSaveImageSize) { WriteSaveImage(g_SaveData, image.data()); }
    ~SavedProfiles() override { ReadSaveImage(image.data(), kSaveImageSize, g_SaveData); }
    std::vector<uint8_t> image;
};

std::string LocalName()
{
    char name[kUsrNameChars];
    wfcGetLocalPlayerName(name);
    return name;
}

using OnlineProfileHooks = SavedProfiles;

TEST_F(OnlineProfileHooks, TheLayerFollowsTheCurrentProfileAndOnlyItsNameAndNationality)
{
    g_SaveData.m_Licence[1].SetLicenceName("Ivy");
    NetManager manager;
    manager.Init();
    g_SaveData.SetCurrentLicence(1);
    EXPECT_EQ(usrGetProfile(), g_SaveData.m_Licence[1].GetLicenceData()->m_OnlineId);
    EXPECT_EQ(LocalName(), "Ivy");

    g_SaveData.m_Licence[2].SetLicenceName("Jan"); // not the one online
    g_SaveData.m_Licence[2].SetLicenceNationality(7);
    EXPECT_EQ(LocalName(), "Ivy");
    g_SaveData.m_Licence[1].SetLicenceName("Ivo");
    g_SaveData.m_Licence[1].SetLicenceNationality(44);
    EXPECT_EQ(LocalName(), "Ivo");
    EXPECT_EQ(wfcGetLocalNationality(), 44);

    // A save read into the game points the layer at its current profile.
    std::vector<uint8_t> image(kSaveImageSize);
    g_SaveData.m_uCurrentLicence = 2;
    WriteSaveImage(g_SaveData, image.data());
    g_SaveData.m_uCurrentLicence = 1;
    ASSERT_TRUE(ReadSaveImage(image.data(), kSaveImageSize, g_SaveData));
    EXPECT_EQ(usrGetProfile(), g_SaveData.m_Licence[2].GetLicenceData()->m_OnlineId);
    EXPECT_EQ(LocalName(), "Jan");
    EXPECT_EQ(wfcGetLocalNationality(), 7);
    manager.Release();

    // Without the layer the save data tells nobody.
    g_SaveData.SetCurrentLicence(1);
    EXPECT_FALSE(wfcIsStarted());
}

} // namespace
