#pragma once

// Registers the classes of the control states this folder holds; start-up
// calls it once, before any controller enters a state.
void RegisterControlStates();
