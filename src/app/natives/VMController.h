#pragma once

// The Controller natives (group 4): the master controller, button and
// direction queries on a pad, on the master or on any pad, the dialogue
// channel, the inactivity time-out, joining, the button prompts of each
// pad's control scheme and a short rumble. They read the input manager,
// which only the application may reach.
void InstallControllerNatives();

namespace VM {

// Tells the running front-end scripts whose prompts changed: those that show
// the master's prompts when its layout changed, "pause_menu" when any of the
// four pads' layouts did. Each layout is announced once.
void WarnScriptsOfPadSchemeChange();

} // namespace VM
