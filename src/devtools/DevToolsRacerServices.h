#pragma once

// The developer tools' answers to the layers below them: whether the debug
// menu is up, hiding it, and the car viewer's switches. Installed at
// start-up.
void InstallDevToolsRacerServices();
