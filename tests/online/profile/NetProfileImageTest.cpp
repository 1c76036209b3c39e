/*
 * Checks how an avatar's position in the front end turns into a source database, an icon, a
 * nickname and a creation id. The fixture starts RFL from a resource built in memory, stores two
 * official avatars and replaces two of the avatar hooks: one maps a position to a store entry, the
 * other counts icon requests. A test then calls Init on an image with a position and reads back
 * what the image holds. The hooks, the avatar store and the resource manager are global, so each
 * test's teardown puts them back for the next.
 */
#include "online/profile/NetProfileImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ArcWriter.h"
#include "online/NetAvatarHooks.h"
#include "platform/gx/GXState.h"
#include "resources/RegionLanguageIds.h"
#include "resources/loading/ResourceManager.h"

namespace {

// Two avatars on the console (store entries 3 and 5), listed in the front
// end as positions 0 and 1; the six defaults follow at 2-7.
constexpr uint16_t kConsoleAvatars = 2;
// Lives outside the fixture because the icon hook's lambda captures nothing; SetUp zeroes it for
// each test.
int g_icons = 0;
// Only its address matters: it gives the hook a non-null icon to return.
const int kIcon = 0;

class ProfileImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXInit(m_fifo, sizeof m_fifo);
        const std::vector<uint8_t> resource = MakeAvatarResource();
        ASSERT_EQ(RFLInitRes(m_work.data(), resource.data(), static_cast<uint32_t>(resource.size()), false),
                  RFLErrcode_Success);
        SetAvatar(3, u"Ada", 0xA3);
        SetAvatar(5, u"Tenchars!!", 0xA5); // the whole field, unterminated
        m_hooks = GetNetAvatarHooks();
        // A changed copy is installed, so the hooks not replaced here keep working and m_hooks
        // stays as found for TearDown.
        NetAvatarHooks hooks = m_hooks;
        hooks.frontEndDatabaseIndex = [](uint32_t position) -> int8_t { return position == 0 ? 3 : 5; };
        hooks.createIcon = [](RFLDataSource, uint16_t, uint16_t, uint16_t, RFLExpression, RFLIconBGType,
                              GXColor) -> const void* {
            ++g_icons;
            return &kIcon;
        };
        SetNetAvatarHooks(hooks);
        g_icons = 0;
    }
    void TearDown() override
    {
        SetNetAvatarHooks(m_hooks);
        RFLExit();
        host_rfl::ClearOfficialAvatars();
        // Only the nickname test creates the manager, and that test first needs to run with none.
        ResourceManager::Destroy();
    }

    void SetAvatar(uint16_t index, const char16_t* name, uint8_t id)
    {
        RFLAdditionalInfo info{};
        // No terminator is copied: "Ada" takes 6 bytes and the zeroed info ends it, while a
        // ten-character name has to be bounded by the field's length.
        std::memcpy(info.name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
        info.createID = {{1, 2, 3, 4, 5, 6, 7, id}};
        host_rfl::SetOfficialAvatar(index, &info);
    }

    NetAvatarHooks m_hooks;
    // The false here must match the one given to RFLInitRes, as the size depends on it.
    std::vector<uint8_t> m_work = std::vector<uint8_t>(RFLGetWorkSize(false));
    alignas(32) uint8_t m_fifo[64 * 1024];
};

TEST_F(ProfileImage, PositionsPastTheConsolesAvatarsAreTheSixDefaults)
{
    ASSERT_EQ(RFLGetAvailableOfficialDataNum(), kConsoleAvatars);
    const struct {
        int index;
        bool found;
        int database;
    } cases[] = {
        {0, true, 1},
        {kConsoleAvatars, true, 5},         // default 0
        {kConsoleAvatars + 5, true, 5},     // default 5
        {kConsoleAvatars + 6, false, -1},   // past the defaults
        {100, false, -1},
        {-1, false, -1},
    };
    for (const auto& c : cases) {
        NetProfileImage image;
        EXPECT_EQ(image.Init(c.index), c.found) << c.index;
        // Done holds after a refused Init too, so only Init's result tells whether there is an
        // avatar.
        EXPECT_TRUE(image.IsDone());
        EXPECT_EQ(image.GetMiiDatabaseID(), c.database) << c.index;
    }
}

TEST_F(ProfileImage, NicknamesAreTheAvatarsNameOrAGuestInTheGamesLanguage)
{
    NetProfileImage console;
    ASSERT_TRUE(console.Init(0));
    EXPECT_STREQ(console.GetMiiNickName(), "Ada");
    NetProfileImage full;
    ASSERT_TRUE(full.Init(1));
    EXPECT_STREQ(full.GetMiiNickName(), "Tenchars!!");

    NetProfileImage guest;
    ASSERT_TRUE(guest.Init(kConsoleAvatars));
    EXPECT_STREQ(guest.GetMiiNickName(), "") << "no resource manager";
    ResourceManager::Create();
    const struct {
        uint32_t language;
        const char* name;
    } cases[] = {
        {LANGUAGE_FRENCH, "INVIT\xC3\x89"}, {LANGUAGE_ITALIAN, "OSPITE"}, {LANGUAGE_GERMAN, "GAST"},
        {LANGUAGE_SPANISH, "INVITADO"},     {LANGUAGE_ENGLISH, "GUEST"},  {Hash("LANGUAGE_JAPANESE"), "GUEST"},
    };
    for (const auto& c : cases) {
        ResourceManager::s_pResourceManager->SetLanguage(REGION_EUROPE, c.language);
        // The same image follows each language change without a new Init, so a guest's name is
        // looked up when asked for.
        EXPECT_STREQ(guest.GetMiiNickName(), c.name);
    }
}

TEST_F(ProfileImage, TheCreationIdIsCopiedOnlyWithAnIcon)
{
    uint8_t id[8];
    std::memset(id, 0xEE, sizeof id);
    NetProfileImage none;
    EXPECT_FALSE(none.Init(kConsoleAvatars + 6));
    EXPECT_EQ(none.GetMiiCreateID(id), 0);
    EXPECT_EQ(id[0], 0xEE);
    EXPECT_STREQ(none.GetMiiNickName(), "");
    EXPECT_FALSE(none.ApplyToVornToolSprite(1234));

    NetProfileImage image;
    ASSERT_TRUE(image.Init(0));
    // The count covers both images: the refused Init asked for no icon, the good one for exactly
    // one.
    EXPECT_EQ(g_icons, 1);
    EXPECT_EQ(image.GetMiiCreateID(id), 1);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 0xA3};
    EXPECT_EQ(std::memcmp(id, expected, sizeof id), 0);
}

} // namespace
