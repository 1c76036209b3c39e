#include <cstring>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "engine/camera/KoCamera.h"
#include "race/HUDController.h"

namespace {

// A camera at the origin looking down -z, never dirty.
class StillCamera : public KoCamera {
public:
    StillCamera() : KoCamera(0) {}
    void Reset() override {}
    uint32_t GetInstanceName() const override { return 0; }
    void Update(unsigned int) override {}
    void Clean() override { m_Dirty = false; }
};

std::string Bonus(const char* text, int32_t value, uint32_t size = HUDController::kTextSize)
{
    std::vector<char> out(size, '#');
    HUDController::FormatTimeBonusText(text, value, out.data(), size);
    return out.data();
}

TEST(HUDControllerText, PlaceholdersAreOneDigitInBracesAndTheTextNeverOverruns)
{
    struct Case {
        const char* text;
        int32_t value;
        const char* shown;
    } cases[] = {
        {"+{0} SEC", 15, "+15 SEC"},
        {"TIME BONUS", 15, "TIME BONUS"},
        {"{12} left", 7, "{12} left"},
        {"{1}+{2}", 3, "3+3"},
        {"{a} {}", 3, "{a} {}"},
        {"ends {", 3, "ends {"},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bonus(c.text, c.value), c.shown) << c.text;

    // A long text is cut to the generator's 127 characters, and a number
    // that does not fit whole is cut too.
    const std::string longText(300, 'x');
    EXPECT_EQ(Bonus(longText.c_str(), 1), std::string(127, 'x'));
    EXPECT_EQ(Bonus("ab{0}", 12345, 5), "ab12");
    EXPECT_EQ(Bonus(nullptr, 1), "");
}

TEST(HUDControllerScreen, PointersSitOnTheBorderTowardsTheTarget)
{
    StillCamera camera;
    struct Case {
        KoVector3 target;
        float x, y;
        uint32_t flags;
    } cases[] = {
        {KoVector3(0.0f, 5.0f, -10.0f), 1.0f, 0.5f, 2},   // ahead: the top edge, height ignored
        {KoVector3(10.0f, 0.0f, 0.0f), 0.5f, 0.0f, 0},    // right
        {KoVector3(-10.0f, 0.0f, 0.0f), 0.5f, 1.0f, 8},   // left
        {KoVector3(0.0f, 0.0f, 10.0f), 0.0f, 0.5f, 0},    // behind
        {KoVector3(5.0f, 0.0f, -10.0f), 1.0f, 0.5f - 0.5f * 0.4472f / 0.707f, 2}, // ahead, a little right
        {KoVector3(-10.0f, 0.0f, 10.0f), 0.5f * (1.0f - (1.0f - 0.7071f) / (1.0f - 0.707f)), 1.0f, 8}, // behind left
    };
    for (const Case& c : cases) {
        float x = -1.0f, y = -1.0f;
        uint32_t flags = 0x100;
        HUDController::GetScreenPosition(&camera, c.target, x, y, flags);
        EXPECT_NEAR(x, c.x, 2e-3f) << c.target.x << "," << c.target.z;
        EXPECT_NEAR(y, c.y, 2e-3f) << c.target.x << "," << c.target.z;
        EXPECT_EQ(flags, 0x100 | c.flags) << c.target.x << "," << c.target.z;
    }
}

class HUDControllerRace : public RaceTest {};

// The shown score walks to the racer's score a thirtieth of the gap a
// frame, at least one; a lower score walks down the same way.
TEST_F(HUDControllerRace, ScoresCountUpByAThirtiethOfTheJump)
{
    SetUpRace(kGameType_Mission, 2, 3);
    HUDController hud;
    auto countUp = [&](float score, int frames) {
        Info(0).m_fMissionScore = score;
        std::vector<int32_t> shown;
        for (int i = 0; i < frames; ++i) {
            hud.UpdateHUDScores();
            shown.push_back(hud.GetCurrentDisplayScore(0));
        }
        return shown;
    };
    const std::vector<int32_t> to45 = countUp(45.9f, 46);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(to45[i], i + 1);
    EXPECT_EQ(to45[45], 45);

    hud.InitaliseHUDScores();
    const std::vector<int32_t> to300 = countUp(300.0f, 31);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(to300[i], 10 * (i + 1));
    EXPECT_EQ(to300[30], 300);

    // Down from 300 to 0 by 10, and the other player is left at 0.
    const std::vector<int32_t> down = countUp(0.0f, 2);
    EXPECT_EQ(down, (std::vector<int32_t>{290, 280}));
    EXPECT_EQ(hud.GetCurrentDisplayScore(1), 0);
    EXPECT_EQ(hud.GetCurrentDisplayScore(7), 0);
}

} // namespace
