/*
 * Checks a menu that lists one directory of a disc at a time and passes the path of a chosen file
 * to a callback. The menu tests write their files to a TestDisc, mount it and then build the menu,
 * whose list is already filled after construction. Select enters a directory or hands a file's
 * path to Choose, which records it in g_chosen; Deselect climbs back up. Results are read from the
 * entries, the path buffer, or the page that PageRows decodes from the shared debug text buffer.
 */
#include "devtools/debugmenu/FileMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestDisc.h"

namespace {

std::vector<std::string> g_chosen;

void Choose(char* path) { g_chosen.emplace_back(path); }

std::vector<std::string> Listed(const FileMenu& menu)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < menu.m_uNumEntries; ++i)
        names.emplace_back(menu.m_Entry[i].szName);
    return names;
}

// The rows of the menu's page, by row.
std::vector<std::string> PageRows(FileMenu& menu)
{
    KoDebugPrint::Clear();
    menu.Render(0);
    std::vector<std::string> rows(60);
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
        const auto* record = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        // The height is stored as a fraction of 59 rows, so row 4 is about 0.0678; rounding, not
        // truncating, keeps a value just below 4 from landing on row 3.
        const auto row = static_cast<size_t>(std::lround(record->y * 59.0f));
        // The cursor mark is a record of its own on the selected entry's row, and would otherwise
        // replace or be replaced by the entry's text.
        if (row < rows.size() && std::string(record->Text()) != ">")
            rows[row] = record->Text();
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(record->strLen));
    }
    KoDebugPrint::Clear();
    return rows;
}

class FileMenuTest : public ::testing::Test {
protected:
    // The list is a global and outlives each test's fixture, so paths chosen in one test would
    // show up in the next.
    FileMenuTest() { g_chosen.clear(); }
    TestDisc m_disc;
};

TEST_F(FileMenuTest, ListsDirectoriesAndModelFilesInLowerCaseAndWalksTheTree)
{
    for (const char* file : {"Resource/A.VIF", "Resource/b.vif", "Resource/c.txt", "Resource/Sub/Deeper/d.vif",
                             "Resource/x_pcrt_sh_data.vif", "Resource/pcrt.vif"})
        m_disc.Write(file, "x");
    m_disc.Mount();
    KoDebugMenu parent("Viewer", true);
    auto* menu = new FileMenu("Models", "Resource", ".vif", Choose, true);
    parent.Add(menu);
    // Six files give four entries: c.txt has another extension, x_pcrt_sh_data.vif is left out
    // although it ends in .vif, and the directory Deeper is not listed until its parent is
    // entered.
    EXPECT_EQ(Listed(*menu), (std::vector<std::string>{"a.vif", "b.vif", "pcrt.vif", "sub"}));
    EXPECT_EQ(PageRows(*menu)[1], "Models");
    parent.Down();
    parent.Select();
    ASSERT_TRUE(parent.SelectedSubMenu());
    parent.Up(); // wraps to the last: sub
    parent.Select();
    EXPECT_STREQ(menu->m_szPath, "Resource/sub");
    parent.Select();
    EXPECT_STREQ(menu->m_szPath, "Resource/sub/deeper");
    parent.Select();
    EXPECT_EQ(g_chosen, (std::vector<std::string>{"Resource/sub/deeper/d.vif"}));
    menu->Reset();
    // The cursor is back on the first entry after Reset, so one Up wraps to sub again and the two
    // Selects go down to deeper.
    parent.Up();
    parent.Select();
    parent.Select();
    parent.Deselect();
    EXPECT_STREQ(menu->m_szPath, "Resource/sub");
    parent.Deselect();
    EXPECT_STREQ(menu->m_szPath, "Resource");
    parent.Deselect(); // out of the root: back to the parent page
    EXPECT_FALSE(parent.SelectedSubMenu());
}

TEST_F(FileMenuTest, KeepsTheFirstSixtyFourAndShowsWhenThereIsNothing)
{
    for (int i = 0; i < 70; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Resource/m%02d.vif", i);
        m_disc.Write(name, "x");
    }
    m_disc.Write("Empty/readme.txt", "x");
    m_disc.Mount();
    FileMenu many("Models", "Resource", ".vif", Choose, true);
    EXPECT_EQ(many.m_uNumEntries, 64u);
    // Entry i is expected on row 3 + i, below the heading, so m39.vif stands on row 42.
    EXPECT_EQ(PageRows(many)[3 + 39], "m39.vif");
    FileMenu none("Models", "Empty", ".vif", Choose, true);
    EXPECT_EQ(none.m_uNumEntries, 0u);
    EXPECT_EQ(PageRows(none)[3], "<No Model Files>");
    none.Select(); // nothing to choose
    EXPECT_TRUE(g_chosen.empty());
}

TEST_F(FileMenuTest, APathTooLongForItsBufferIsRefused)
{
    const std::string deep(120, 'd');
    m_disc.Write("Resource/" + deep + "/" + deep + "/m.vif", "x");
    m_disc.Mount();
    FileMenu menu("Models", "Resource", ".vif", Choose, true);
    menu.Select();
    // Resource, a slash and the 120-letter name make 129 characters; the second level brings that
    // to 250, and the six of /m.vif would make 256.
    ASSERT_EQ(std::strlen(menu.m_szPath), 8 + 1 + deep.size());
    menu.Select(); // 250 characters: still fits
    menu.Select(); // 256 would not
    EXPECT_EQ(std::strlen(menu.m_szPath), 8 + 2 + 2 * deep.size());
    EXPECT_TRUE(g_chosen.empty());
    EXPECT_EQ(menu.m_uNumEntries, 1u) << "the list stays as it was";
}

TEST(StrLowerTest, LowersAndAlwaysTerminates)
{
    // Six bytes hold five letters and the terminator, so the longer input below is cut to five.
    char out[6];
    _str_lower(out, sizeof out, "AbC-Z");
    EXPECT_STREQ(out, "abc-z");
    _str_lower(out, sizeof out, "LONGER THAN SIX");
    EXPECT_STREQ(out, "longe");
}

} // namespace
