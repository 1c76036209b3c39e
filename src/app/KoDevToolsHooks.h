#pragma once

// The developer tools' answers from the application: the master
// controller's inputs and the controllers' rumble.
void InstallDevToolsAppHooks();
