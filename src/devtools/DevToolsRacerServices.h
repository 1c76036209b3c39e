#pragma once

// The developer tools' answers to the racers: whether the debug menu is
// up, and hiding it. Installed at start-up.
void InstallDevToolsRacerServices();
