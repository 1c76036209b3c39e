/*
 * Checks which profile changes are passed to the online layer. The fixture installs three hooks
 * that write their calls as text into one list, and Take empties it, so a check sees only the
 * calls since the last one. Selecting a profile or blanking the current one sends block, name and
 * nationality in that order; a single change sends just itself.
 */
#include "progress/ProgressOnlineHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "progress/SaveData.h"

namespace {

// What the online layer is told, in order.
std::vector<std::string>* g_told = nullptr;

class ProgressOnlineHooksTest : public ::testing::Test {
protected:
    ProgressOnlineHooksTest()
    {
        g_told = &m_told;
        SetProgressOnlineHooks({[](uint8_t* block) {
                                    // The block is recognised by its address; one that belongs to
                                    // no profile adds no line.
                                    for (uint32_t i = 0; i < SaveData::kLicences; ++i)
                                        if (block == g_SaveData.m_Licence[i].GetLicenceData()->m_OnlineId)
                                            g_told->push_back("block " + std::to_string(i));
                                },
                                [](const char* name) { g_told->push_back(std::string("name ") + name); },
                                [](int32_t n) { g_told->push_back("nationality " + std::to_string(n)); }});
    }
    ~ProgressOnlineHooksTest() override
    {
        // The hooks write through g_told, so they are removed before it becomes null.
        SetProgressOnlineHooks({});
        g_SaveData.m_uCurrentLicence = m_current;
        g_told = nullptr;
    }

    std::vector<std::string> Take() { return std::exchange(m_told, {}); }

    // Read before a test selects another profile, so the destructor can restore it.
    uint32_t m_current = g_SaveData.m_uCurrentLicence;
    std::vector<std::string> m_told;
};

TEST_F(ProgressOnlineHooksTest, TheCurrentProfileIsPassedOnWholeAndOnlyItsChanges)
{
    g_SaveData.m_Licence[2].SetLicenceName("Kim");
    g_SaveData.m_Licence[2].SetLicenceNationality(18);
    EXPECT_TRUE(Take().empty()) << "not the current profile";
    g_SaveData.SetCurrentLicence(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"block 2", "name Kim", "nationality 18"}));
    g_SaveData.m_Licence[2].SetLicenceName("Kit");
    // Profile 2 is current, so this change to profile 1 must not appear.
    g_SaveData.m_Licence[1].SetLicenceName("Lou");
    g_SaveData.m_Licence[2].SetLicenceNationality(19);
    EXPECT_EQ(Take(), (std::vector<std::string>{"name Kit", "nationality 19"}));

    g_SaveData.ReInit(1);
    EXPECT_TRUE(Take().empty()) << "another profile made blank";
    g_SaveData.ReInit(2);
    const std::vector<std::string> told = Take();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "block 2");
    EXPECT_EQ(told[1], std::string("name ") + g_SaveData.m_Licence[2].GetLicenceName());
    EXPECT_EQ(told[2], "nationality 0");
}

} // namespace
