/*
 * Lays out rows of lights in a window and ties their fields to the light data the engine uses, so
 * that an edit takes effect while the game runs. LightEditingMenu goes through the groups,
 * SetupLight builds a row and SetupColour its colour part. Values stored in another form are
 * edited as float copies in s_leWords and sLightDataEdit, and callbacks write them back. Fields
 * point into those copies and into the lights, so DestroyLightEditMenu deletes the widgets before
 * it clears the words, and the removal hook closes the window when a listed group goes.
 */
#include "devtools/windows/LightEditWindow.h"

#include <bit>
#include <cstdio>
#include <deque>
#include <limits>
#include <vector>

#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIButton.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "engine/light/KoLightData.h"
#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

namespace {

constexpr int32_t kLeWindowId = 33811;
constexpr uint32_t kLeWhite = 0xFFFFFFFF;
constexpr uint32_t kLeInactive = 0x808080FF;
constexpr uint32_t kLeVehicleLights = 0x4F786326;
constexpr uint32_t kLeSkidmarkLights = 0x772FE8E2;
constexpr int kLeMaxRadiusLights = 256;

// For a light of type SLT_3DSMaxPoint the inner radius is m_innerConeAngle itself, but
// m_outerConeAngle holds 1 / (outer - inner). The outer radius is kept here so that it can be
// edited as a plain number.
struct LightDataEdit {
    KoLightData* pLightData;
    float outerRadius;
};

UIWindow* spWnd = nullptr;
LightDataEdit sLightDataEdit[kLeMaxRadiusLights];
int32_t sLightDataEditCount = 0;
bool sbToggleVehicleLights = true;
bool sbToggleSkidmarkLights = true;
const char* const FallOffNames[] = {"None", "Linear", "Quadratic", "Cubic"};

// The groups the open window lists: a removed one closes it, since its
// fields point into the group's light data.
std::vector<const KoLightGroup*> s_leListed;

// The light data keeps its animated values as raw words that the engine
// reads back by their bits. A colour or intensity field edits a float copy
// of its word; each change is stored back as the float's bits.
struct LeWordEdit {
    KoLightData* light;
    uint32_t id;
    // Read once, when the row is built; a later change to the light's word isn't picked up here.
    float value;
};

// Addresses stay put as entries are added: the fields point at them.
std::deque<LeWordEdit> s_leWords;

void LeStoreWord(void* context, UIWidget*)
{
    const auto* edit = static_cast<const LeWordEdit*>(context);
    // The values start at word 1, so id 0 is word 1. The bits go over unchanged: 0.5 is stored as
    // 0x3F000000, where a plain conversion to an integer would store 0.
    edit->light->m_animatedData.m_words[1 + edit->id] = std::bit_cast<uint32_t>(edit->value);
}

// The helper is given a copy of y, so the texts and fields of one line don't move the caller's
// row. `copy` is passed as true for text from a local buffer or a tree, and false for literals.
void LeText(int x, int y, const char* text, bool copy)
{
    int row = y;
    AddStaticTextToWindow(x, row, spWnd, text, copy, -1);
}

void LeField(int x, int y, int width, float* value, float step, float lower, float upper, int maxLength,
             uint32_t inactive, uint32_t active, UIWidgetCallback changed = nullptr, void* context = nullptr)
{
    int row = y;
    UIEditboxCallbacks callbacks;
    callbacks.valueChanged = changed;
    callbacks.valueChangedContext = context;
    AddFloatEditboxToWindow(x, row, spWnd, width, 20, value, step, lower, upper, maxLength, inactive, active, -1,
                            callbacks);
}

// A field over float `id` of the light's animated words.
void LeWordField(int x, int y, int width, KoLightData* light, uint32_t id, float step, float upper, int maxLength,
                 uint32_t inactive, uint32_t active)
{
    // One entry is both the field's value and the callback's context, so LeStoreWord finds the
    // very float that the field changed.
    LeWordEdit& edit = s_leWords.emplace_back(
        LeWordEdit{light, id, std::bit_cast<float>(light->m_animatedData.m_words[1 + id])});
    LeField(x, y, width, &edit.value, step, 0, upper, maxLength, inactive, active, LeStoreWord, &edit);
}

void LeGroupRemoved(const KoLightGroup* group)
{
    for (const KoLightGroup* listed : s_leListed)
        if (listed == group) {
            // Closing empties s_leListed, which this loop is walking, so the function has to
            // return at once.
            DestroyLightEditMenu(nullptr, nullptr);
            return;
        }
}

} // namespace

void SetupColour(int& cx, int& cy, UIWindow*, KoLightData* pLD)
{
    struct Channel {
        const char* label;
        int labelX, fieldX;
        uint32_t id, inactive, active;
    };
    static const Channel kChannels[] = {
        {"Red:", 0, 30, KoLightData::kRed, 0x7F4040FF, 0xFF4040FF},
        {"Green:", 90, 140, KoLightData::kGreen, 0x407F40FF, 0x40FF40FF},
        {"Blue:", 200, 240, KoLightData::kBlue, 0x40407FFF, 0x4040FFFF},
    };
    const int py = cy;
    for (const Channel& channel : kChannels) {
        LeText(cx + channel.labelX, py, channel.label, false);
        // An animated channel gets a label in place of a field, so the editor doesn't write over
        // its word.
        if (pLD->m_animatedData.IsAnimated(channel.id))
            LeText(cx + channel.fieldX, py, "Animated", false);
        else
            LeWordField(cx + channel.fieldX, py, 50, pLD, channel.id, 0.005f, 1, 5, channel.inactive, channel.active);
    }
    LeText(cx + 300, py, "Intensity:", false);
    // The type picks the intensity's range: 0 to 10000 in steps of 0.05 for SLT_3DSMaxPoint, 0 to
    // 9999999 in steps of 1 for point and spot lights, and 0 to 1 in steps of 0.005 for the rest.
    const bool radius = pLD->m_type == SLT_3DSMaxPoint;
    const bool wide = radius || pLD->m_type == SLT_Point || pLD->m_type == SLT_Spot;
    if (pLD->m_animatedData.IsAnimated(KoLightData::kIntensity))
        LeText(cx + 378, py, "Animated", false);
    else if (wide)
        LeWordField(cx + 378, py, 80, pLD, KoLightData::kIntensity, radius ? 0.05f : 1.0f,
                    radius ? 10000.0f : 9999999.0f, 9, kLeInactive, kLeWhite);
    else
        LeWordField(cx + 378, py, 50, pLD, KoLightData::kIntensity, 0.005f, 1, 5, kLeInactive, kLeWhite);
    // The intensity field starts at 378, so 378 + 80 + 10 gives 468 for the wide one and 378 + 50
    // + 10 gives 438 for the other.
    cx += wide ? 468 : 438;
}

// cx is a copy, so the caller's left edge stays put. cy moves only when there is a light, so an
// empty slot leaves no gap.
void SetupLight(int cx, int& cy, UIWindow* window, const KoRenderLightInstance& rli)
{
    KoLightData* light = rli.m_pLight;
    if (light == nullptr)
        return;
    const int py = cy;
    char text[32];
    switch (light->m_type) {
    case SLT_3DSMaxPoint: {
        SetupColour(cx, cy, window, light);
        // Undoes LeStoreRange: inner 2 and a stored 0.25 give 2 + 1 / 0.25 = 6.
        const float outer = light->m_innerConeAngle + 1.0f / light->m_outerConeAngle;
        LeText(cx, py, "Inner:", false);
        if (sLightDataEditCount < kLeMaxRadiusLights) {
            const int32_t index = sLightDataEditCount++;
            sLightDataEdit[index] = {light, outer};
            // The index itself travels as the context, so entry 0 looks like a null pointer.
            // LeEntry therefore tests the range and doesn't reject null.
            void* context = reinterpret_cast<void*>(static_cast<intptr_t>(index));
            LeField(cx + 60, py, 50, &light->m_innerConeAngle, 1, 0, 10000, 6, kLeInactive, kLeWhite,
                    InnerRadiusEditCB, context);
            LeText(cx + 110, py, "Outer:", false);
            LeField(cx + 170, py, 50, &sLightDataEdit[index].outerRadius, 1, 0, 10000, 6, kLeInactive, kLeWhite,
                    OuterRadiusEditCB, context);
        } else {
            std::snprintf(text, sizeof text, "%f", light->m_innerConeAngle);
            LeText(cx + 60, py, text, true);
            LeText(cx + 110, py, "Outer:", false);
            std::snprintf(text, sizeof text, "%f", outer);
            LeText(cx + 170, py, text, true);
        }
        cx += 220;
        break;
    }
    case SLT_Point:
    case SLT_Spot: {
        SetupColour(cx, cy, window, light);
        int buttonWidth = 80;
        if (light->m_type == SLT_Spot) {
            LeText(cx, py, "Inner:", false);
            // For a spot the same two members are edited as they stand, from -7 to 7, with no
            // callback tying one to the other.
            LeField(cx + 60, py, 50, &light->m_innerConeAngle, 0.001f, -7, 7, 6, kLeInactive, kLeWhite);
            LeText(cx + 110, py, "Outer:", false);
            LeField(cx + 170, py, 50, &light->m_outerConeAngle, 0.001f, -7, 7, 6, kLeInactive, kLeWhite);
            cx += 220;
            buttonWidth = 50;
        }
        int row = py;
        // A value past FT_CUBIC has no entry in FallOffNames and is shown as "None"; the light
        // keeps its value until the button is pressed.
        const uint32_t falloff = light->m_falloff <= FT_CUBIC ? light->m_falloff : FT_NONE;
        AddButtonToWindow(cx, row, window, buttonWidth, 20, FallOffNames[falloff], false, -1, EditFallOff, light);
        cx += buttonWidth == 80 ? 84 : 50;
        break;
    }
    case SLT_Directional:
    case SLT_Ambient: SetupColour(cx, cy, window, light); break;
    default:
        std::snprintf(text, sizeof text, "Unknown %3d:", static_cast<int>(light->m_type));
        LeText(cx, py, text, true);
        cx += 70;
        break;
    }
    // A light with no instance or no tree, or with a branch index past the tree's count, gets no
    // name on its row.
    const KoRenderTree* tree = rli.m_pInstance != nullptr ? rli.m_pInstance->m_pTree : nullptr;
    if (tree != nullptr && light->m_uBranchIndex < tree->m_uNumBranches)
        LeText(cx, py + 2, tree->GetBranch(light->m_uBranchIndex)->m_pName.get(), true);
    cy = py + 18;
}

void ToggleLightGroupName(void* context, UIWidget*)
{
    auto* group = static_cast<KoLightGroup*>(context);
    // Flipping all the bits twice gives the old value back: 0x4F786326 becomes 0xB0879CD9 and then
    // 0x4F786326 again. In between, a comparison with the old value fails.
    if (group != nullptr)
        group->m_uHashedName = ~group->m_uHashedName;
}

void EditFallOff(void* context, UIWidget* button)
{
    auto* light = static_cast<KoLightData*>(context);
    if (light == nullptr)
        return;
    // Goes round None, Linear, Quadratic, Cubic and back to None. A value past the last one also
    // starts again at None.
    light->m_falloff = light->m_falloff >= FT_CUBIC ? FT_NONE : static_cast<eFallOffType>(light->m_falloff + 1);
    if (button != nullptr && button->m_kind == UIWidgetKind::Button)
        static_cast<UIButton*>(button)->SetText(FallOffNames[light->m_falloff], false);
}

namespace {

void LeStoreRange(LightDataEdit& entry)
{
    // Inner 2 and outer 6 store 1 / 4 = 0.25. Equal radii would mean dividing by 0, so the largest
    // float is stored instead, and SetupLight reads that back as a range of practically 0.
    const float range = entry.outerRadius - entry.pLightData->m_innerConeAngle;
    entry.pLightData->m_outerConeAngle = range < 1e-7f ? std::numeric_limits<float>::max() : 1.0f / range;
}

LightDataEdit* LeEntry(void* context)
{
    const auto index = reinterpret_cast<intptr_t>(context);
    return index >= 0 && index < sLightDataEditCount ? &sLightDataEdit[index] : nullptr;
}

} // namespace

void InnerRadiusEditCB(void* context, UIWidget*)
{
    LightDataEdit* entry = LeEntry(context);
    if (entry == nullptr)
        return;
    // The radius being edited wins and pulls the other along: inner raised to 8 over an outer of 6
    // makes outer 8 as well. OuterRadiusEditCB does the same the other way round.
    if (entry->pLightData->m_innerConeAngle >= entry->outerRadius)
        entry->outerRadius = entry->pLightData->m_innerConeAngle;
    LeStoreRange(*entry);
}

void OuterRadiusEditCB(void* context, UIWidget*)
{
    LightDataEdit* entry = LeEntry(context);
    if (entry == nullptr)
        return;
    if (entry->outerRadius <= entry->pLightData->m_innerConeAngle)
        entry->pLightData->m_innerConeAngle = entry->outerRadius;
    LeStoreRange(*entry);
}

void DestroyLightEditMenu(void*, UIWidget*)
{
    if (spWnd == nullptr || g_pUI == nullptr)
        return;
    g_pUI->RemoveWidgetFromDesktop(spWnd);
    // Each child leaves the list, and the toolkit's focus and capture, as it
    // is deleted.
    while (!spWnd->m_children.empty())
        delete spWnd->m_children.front();
    // The toolkit has to let go of the window before the delete, or its capture and focus would
    // still refer to a widget that is gone.
    if (g_pUI->HasCapturedMouse(spWnd))
        g_pUI->ReleaseMouse();
    if (g_pUI->IsFocusWidget(spWnd))
        g_pUI->ClearFocusWithoutMessages();
    delete spWnd;
    spWnd = nullptr;
    s_leListed.clear();
    s_leWords.clear();
    KoLightManager::ms_pOnGroupRemoved = nullptr;
}

void LightEditingMenu(void*, UIWidget*)
{
    if (spWnd != nullptr) {
        DestroyLightEditMenu(nullptr, nullptr);
        return;
    }
    if (g_pUI == nullptr)
        return;
    spWnd = new UIWindow({100, 500, 752, 300}, kLeWindowId, kLeWhite);
    g_pUI->AddWidgetToDesktop(spWnd);
    g_pUI->BringToFront(spWnd);
    int y = 18;
    AddButtonToWindow(720, y, spWnd, 16, 16, "x", false, -1, DestroyLightEditMenu, nullptr);
    for (KoLightGroup* group = KoLightManager::ms_pGroupList; group != nullptr; group = group->m_pNext) {
        // A group without lights gets no heading and isn't listed, so its removal leaves the
        // window open.
        if (group->m_AmbientLight.m_pLight == nullptr && group->m_Lights[0].m_pLight == nullptr &&
            group->m_uNumLights == 0)
            continue;
        s_leListed.push_back(group);
        switch (group->m_uHashedName) {
        case KoLightManager::kDefaultGroup: AddStaticTextToWindow(16, y, spWnd, "Light Group: Default", false, -1); break;
        case kLeVehicleLights:
            AddStaticTextToWindow(16, y, spWnd, "Light Group: VehicleLights", false, -1);
            AddCheckboxToWindow(16, y, spWnd, "Use Vehicle Lights", false, &sbToggleVehicleLights, -1,
                                ToggleLightGroupName, group);
            break;
        case kLeSkidmarkLights:
            AddStaticTextToWindow(16, y, spWnd, "Light Group: skidmarklights", false, -1);
            AddCheckboxToWindow(16, y, spWnd, "Use Skidmark Lights", false, &sbToggleSkidmarkLights, -1,
                                ToggleLightGroupName, group);
            break;
        default: {
            char heading[32];
            std::snprintf(heading, sizeof heading, "Light Group: %8x", group->m_uHashedName);
            AddStaticTextToWindow(16, y, spWnd, heading, true, -1);
            break;
        }
        }
        y += 4;
        SetupLight(16, y, spWnd, group->m_AmbientLight);
        // Slot 0 is given its row whatever the count says, and the loop then leaves out that light
        // and the ambient one: slots A, B, A give one row for A and one for B. Later slots aren't
        // compared with each other.
        const KoLightData* first = group->m_Lights[0].m_pLight;
        SetupLight(16, y, spWnd, group->m_Lights[0]);
        const uint32_t count = group->m_uNumLights < KoLightGroup::kMaxLights ? group->m_uNumLights
                                                                               : KoLightGroup::kMaxLights;
        for (uint32_t i = 0; i < count; ++i) {
            const KoLightData* light = group->m_Lights[i].m_pLight;
            if (light != first && light != group->m_AmbientLight.m_pLight)
                SetupLight(16, y, spWnd, group->m_Lights[i]);
        }
        if (group->m_pNext != nullptr)
            AddSeparatorToWindow(16, y, spWnd, 720);
    }
    // The window was made 300 high; the height it needs is known only now that y has passed all
    // the rows.
    spWnd->m_rect.height = y + 36;
    KoLightManager::ms_pOnGroupRemoved = LeGroupRemoved;
}
