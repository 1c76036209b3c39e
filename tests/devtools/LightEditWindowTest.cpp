// The light editor: its layout for one light, the fall-off and radius
// edits, hiding a group by name, and closing without leftovers.
#include "devtools/windows/LightEditWindow.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UICheckbox.h"
#include "devtools/widgets/UINumberEditbox.h"
#include "devtools/widgets/UIStaticText.h"
#include "devtools/widgets/UIWindow.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "foundation/VornHash.h"

namespace {

// Opens the light editor on a real KoGui over a group with one light, then inspects the window's
// children and calls their callbacks directly instead of sending pointer input. LightEditingMenu
// is a toggle: it opens the window when there is none and closes it otherwise. The window is
// looked up by this id each time, so a null result means it is closed. Edits are checked in the
// light itself, and groups in the static light manager are removed after each test.
constexpr int32_t kLetWindow = 33811;

class LightEditWindowTest : public ::testing::Test {
protected:
    LightEditWindowTest()
    {
        g_pUI = new KoGui();
        g_pUI->Initialize(true);
        m_group = KoLightManager::AddLightGroup(Hash("Default"));
        m_light.m_type = SLT_Point;
        m_group->m_Lights[0].m_pLight = &m_light;
        m_group->m_uNumLights = 1;
    }
    ~LightEditWindowTest() override
    {
        // Calling the toggle with no editor open would create one, so it is called just for a
        // window that still exists, while the groups and the UI are still there.
        if (Editor() != nullptr)
            LightEditingMenu(nullptr, nullptr);
        // The light manager is shared by the tests, so the names they use are cleared here. The
        // inverted vehicle hash covers a group left under that name.
        for (uint32_t name : {Hash("Default"), Hash("VehicleLights"), ~Hash("VehicleLights")})
            KoLightManager::RemoveLightGroup(name);
        g_pUI->Shutdown();
        delete g_pUI;
        g_pUI = nullptr;
    }

    static UIWindow* Editor() { return static_cast<UIWindow*>(g_pUI->FindWidget(kLetWindow)); }

    // Gives the first child of a kind in list order, or null; the window must be open. A text is
    // passed only together with StaticText, because the comparison casts the child to UIStaticText
    // whatever T is.
    template <typename T>
    static T* First(UIWidgetKind kind, const char* text = nullptr)
    {
        for (UIWidget* child : Editor()->m_children) {
            if (child->m_kind != kind)
                continue;
            if (text == nullptr || std::string(static_cast<UIStaticText*>(child)->GetText()) == text)
                return static_cast<T*>(child);
        }
        return nullptr;
    }

    KoLightGroup* m_group = nullptr;
    KoLightData m_light{};
};

TEST_F(LightEditWindowTest, OnePointLightLaysOutAsOneRowUnderItsHeading)
{
    LightEditingMenu(nullptr, nullptr);
    ASSERT_NE(Editor(), nullptr);
    const auto* heading = First<UIStaticText>(UIWidgetKind::StaticText, "Light Group: Default");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->m_rect.y, 37);
    const auto* red = First<UIStaticText>(UIWidgetKind::StaticText, "Red:");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->m_rect.y, 50 + 3) << "the row's texts sit 3 below its top";
    EXPECT_EQ(Editor()->m_rect.height, 104);

    // The fall-off button cycles through the four kinds.
    UIButton* button = nullptr;
    for (UIWidget* child : Editor()->m_children)
        if (child->m_kind == UIWidgetKind::Button && child->m_rect.width == 80)
            button = static_cast<UIButton*>(child);
    // Four calls go once round the cycle, so the last one also checks the wrap back to FT_NONE.
    for (eFallOffType expected : {FT_LINEAR, FT_QUADRATIC, FT_CUBIC, FT_NONE}) {
        ASSERT_NE(button, nullptr);
        EditFallOff(&m_light, button);
        EXPECT_EQ(m_light.m_falloff, expected);
    }
}

TEST_F(LightEditWindowTest, AnAnimatedColourShowsAsTextInsteadOfAField)
{
    // Word 0 holds one bit per channel that marks it as animated; the channel values start at word
    // 1, one word each.
    m_light.m_animatedData.m_words[0] = 1u << KoLightData::kRed;
    LightEditingMenu(nullptr, nullptr);
    EXPECT_NE(First<UIStaticText>(UIWidgetKind::StaticText, "Animated"), nullptr);
    int fields = 0;
    for (const UIWidget* child : Editor()->m_children)
        fields += child->m_kind == UIWidgetKind::FloatEditbox ? 1 : 0;
    EXPECT_EQ(fields, 3) << "green, blue and intensity";
}

TEST_F(LightEditWindowTest, AColourEditIsStoredAsTheFloatsBitsInTheLightsWords)
{
    m_light.m_animatedData.m_words[1 + KoLightData::kGreen] = std::bit_cast<uint32_t>(0.25f);
    LightEditingMenu(nullptr, nullptr);
    std::vector<UINumberEditbox<float>*> fields;
    for (UIWidget* child : Editor()->m_children)
        if (child->m_kind == UIWidgetKind::FloatEditbox)
            fields.push_back(static_cast<UINumberEditbox<float>*>(child));
    ASSERT_EQ(fields.size(), 4u) << "red, green, blue and intensity";
    // The fields come in child order, red first, so index 1 is green.
    UINumberEditbox<float>* green = fields[1];
    EXPECT_EQ(*green->m_pValue, 0.25f);
    *green->m_pValue = 0.75f;
    // Writing the value and calling the callback by hand stands in for typing into the field.
    green->m_pValueChangedCallback(green->m_pValueChangedCallbackContext, green);
    EXPECT_EQ(m_light.m_animatedData.GetValue(KoLightData::kGreen, nullptr, 0), 0.75f);
    EXPECT_EQ(m_light.m_animatedData.m_words[1 + KoLightData::kRed], 0u) << "only its own word";
}

TEST_F(LightEditWindowTest, AnOuterRadiusBelowTheInnerPullsTheInnerDown)
{
    m_light.m_type = SLT_3DSMaxPoint;
    m_light.m_innerConeAngle = 10.0f;
    // For this light type the member holds the reciprocal of the distance between the radii: an
    // inner radius of 10 and 1 / 5 give 10 + 5 = 15.
    m_light.m_outerConeAngle = 1.0f / 5.0f; // outer radius 15
    LightEditingMenu(nullptr, nullptr);
    UINumberEditbox<float>* outer = nullptr;
    for (UIWidget* child : Editor()->m_children)
        if (child->m_kind == UIWidgetKind::FloatEditbox)
            outer = static_cast<UINumberEditbox<float>*>(child); // the last field is the outer radius
    ASSERT_NE(outer, nullptr);
    EXPECT_FLOAT_EQ(*outer->m_pValue, 15.0f);
    *outer->m_pValue = 4.0f;
    outer->m_pValueChangedCallback(outer->m_pValueChangedCallbackContext, outer);
    // The new outer radius 4 is below the inner 10, so the inner drops to 4. The distance is then
    // 0, which has no finite reciprocal, and the largest float is stored instead.
    EXPECT_FLOAT_EQ(m_light.m_innerConeAngle, 4.0f);
    EXPECT_EQ(m_light.m_outerConeAngle, std::numeric_limits<float>::max());
}

TEST_F(LightEditWindowTest, TheVehicleLightsBoxHidesItsGroupByName)
{
    KoLightGroup* vehicle = KoLightManager::AddLightGroup(Hash("VehicleLights"));
    KoLightData light{};
    light.m_type = SLT_Ambient;
    vehicle->m_AmbientLight.m_pLight = &light;
    LightEditingMenu(nullptr, nullptr);
    auto* box = First<UICheckbox>(UIWidgetKind::Checkbox);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetText(), "Use Vehicle Lights");
    box->m_pToggledCallback(box->m_pToggledCallbackContext, box);
    EXPECT_EQ(KoLightManager::GetLightGroup(Hash("VehicleLights")), nullptr);
    // The second toggle has to bring back the very same group, so hiding puts it out of reach by
    // name without destroying it.
    box->m_pToggledCallback(box->m_pToggledCallbackContext, box);
    EXPECT_EQ(KoLightManager::GetLightGroup(Hash("VehicleLights")), vehicle);
}

TEST_F(LightEditWindowTest, ClosingOrRemovingAListedGroupLeavesNothingBehind)
{
    LightEditingMenu(nullptr, nullptr);
    g_pUI->SetFocusWidget(Editor()->m_children.back());
    LightEditingMenu(nullptr, nullptr);
    EXPECT_TRUE(g_pUI->Desktop().empty());
    EXPECT_TRUE(g_pUI->IsFocusWidget(nullptr)) << "the focused field went with the window";

    // Opened again so that the group can be removed while the window lists it; the destructor then
    // finds no editor to close.
    LightEditingMenu(nullptr, nullptr);
    ASSERT_NE(Editor(), nullptr);
    KoLightManager::RemoveLightGroup(Hash("Default"));
    EXPECT_EQ(Editor(), nullptr) << "its fields pointed into the removed group";
}

} // namespace
