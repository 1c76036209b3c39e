#pragma once

// The Frontend natives over the front end's pointer cursors, the remotes'
// pointers and the screen, which only the application may reach: installed
// at start-up beside the rest of the group's.
void InstallFrontendPlatformNatives();
