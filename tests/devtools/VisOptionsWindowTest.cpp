/*
 * Builds a small visibility chunk, links it and follows the options window through its life.
 * Linking puts the window on the desktop, where its texts and check boxes are compared with the
 * model's counts and with VisManager's switches. Unlinking takes the window away, and after
 * Uninstall a second link makes none. The chunk's memory has to stay in place until the last
 * Unlink.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ToolkitFixture.h"
#include "TrackVisibility.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/windows/VisOptionsWindow.h"
#include "foundation/memory/GlobalAllocation.h"
#include "track/vis/VisDataLoader.h"
#include "track/vis/VisManager.h"

namespace {

// The "PVS Options" window is on the desktop while visibility data are
// linked: its lines give the data's counts, its boxes are the manager's
// switches in their order.
TEST_F(ToolkitTest, TheVisibilityWindowComesAndGoesWithTheDataAndHoldsTheSwitches)
{
    VisOptionsWindow::Install([] { return g_pUI; });
    VisibilityModel model;
    model.staticTrees = 2;
    model.skydomeTrees = model.animatedTrees = 1;
    // Five hashes less 2 static, 1 skydome and 1 animated tree leave the 1 expected on the "Non
    // PVS Trees" line.
    model.treeHashes = {1, 2, 3, 4, 5};
    model.cameraVolumes.resize(3);
    model.itemVolumes.resize(2);
    const std::vector<uint8_t> chunk = WriteVisibilityChunk(model);
    const auto size = static_cast<uint32_t>(chunk.size());
    // The chunk is copied because a vector of bytes does not promise the 32-byte alignment asked
    // for here.
    auto* data = static_cast<char*>(mem::memalign(32, size));
    std::memcpy(data, chunk.data(), size);
    const VisDataLoader loader;
    loader.Link(data, size, nullptr, 0);

    const auto* window = static_cast<const UIWindow*>(g_pUI->FindWidget(VisOptionsWindow::kWindowId));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->m_bVisible) << "no main window's box shows it";
    // The texts are joined, so the checks below do not depend on which widget holds which line.
    std::string lines;
    std::vector<const UICheckbox*> boxes;
    for (const UIWidget* child : window->m_children) {
        if (child->m_kind == UIWidgetKind::StaticText)
            lines += static_cast<const UIStaticText*>(child)->GetText();
        if (child->m_kind == UIWidgetKind::Checkbox)
            boxes.push_back(static_cast<const UICheckbox*>(child));
    }
    for (const char* line : {"Static Trees   : 2\n", "Skydome Trees : 1\n", "Animated Trees : 1\n",
                             "Non PVS Trees  : 1\n", "Camera Volumes : 3\n", "Item Volumes   : 2\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << " in " << lines;
    // Stops the test on a wrong count, since boxes[10] is read below.
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_STREQ(boxes[0]->GetText(), "Show out of PVS warning");
    EXPECT_EQ(boxes[0]->m_pIsChecked, &VisManager::dbgShowOutOfVolumeWarning);
    EXPECT_STREQ(boxes[1]->GetText(), "Lock PVS Result");
    EXPECT_EQ(boxes[1]->m_pIsChecked, &VisManager::dbgLockPVSVolume);
    EXPECT_EQ(boxes[10]->m_pIsChecked, &VisManager::dbgDrawAffectingLights);

    loader.Unlink(data, size);
    EXPECT_EQ(g_pUI->FindWidget(VisOptionsWindow::kWindowId), nullptr);
    VisOptionsWindow::Uninstall();
    // Uninstalled, linking makes no window.
    loader.Link(data, size, nullptr, 0);
    EXPECT_EQ(g_pUI->FindWidget(VisOptionsWindow::kWindowId), nullptr);
    loader.Unlink(data, size);
    mem::free(data);
}

} // namespace
