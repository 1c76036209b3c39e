#pragma once

class KoApplication;

// The developer tools' answers from the application: the master
// controller's inputs and the controllers' rumble.
void InstallDevToolsAppHooks();

// The heap browser, when debug functionality is allowed and controller 0
// presses up with 1 held; it holds the game, pumping bare frames, until
// it is left.
void CheckHeapBrowserRequest(KoApplication& application);
