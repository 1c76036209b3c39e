#pragma once

class KoGui;

// The visibility data's developer window, "PVS Options": the data's tree
// and volume counts, the manager's live numbers and its switches. Installed
// at start-up, it is put on the desktop `gui` gives whenever visibility data
// link, and taken off when they go; it shows while the main debug window's
// "Show PVS Options" box is ticked.
namespace VisOptionsWindow {

// The id the main debug window's "Show PVS Options" box shows and hides.
constexpr int kWindowId = 32794;

void Install(KoGui* (*gui)());
// Takes the window off its desktop and stops making it.
void Uninstall();
void Remove();

} // namespace VisOptionsWindow
