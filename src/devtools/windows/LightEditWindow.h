#pragma once

class UIWidget;
class UIWindow;
struct KoLightData;
struct KoRenderLightInstance;

// The light editor: every light of every light group with its colour,
// intensity, radii, cone and fall-off, edited in place while the game runs.
// Opening again rebuilds it from the groups as they are then.

// Opens the editor when closed, closes it when open.
void LightEditingMenu(void* context, UIWidget* widget);
// Closes it; also when a group it lists is removed.
void DestroyLightEditMenu(void* context, UIWidget* widget);
// One light's row at (cx, cy); cy moves to the next row.
void SetupLight(int cx, int& cy, UIWindow* window, const KoRenderLightInstance& rli);
// The colour and intensity of a row; cx moves past them.
void SetupColour(int& cx, int& cy, UIWindow* window, KoLightData* pLD);
// Hides the group (the context) from look-ups by name, or shows it again.
void ToggleLightGroupName(void* context, UIWidget* widget);
// The next fall-off of the light (the context), shown on the button.
void EditFallOff(void* context, UIWidget* button);
// Keep a radius light's outer radius at or above its inner one; the
// context is the light's entry.
void InnerRadiusEditCB(void* context, UIWidget* widget);
void OuterRadiusEditCB(void* context, UIWidget* widget);
