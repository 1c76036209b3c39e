#pragma once

// The ScriptObject natives (group 21): scripts start and stop the scripts
// of game objects that carry script machines. Argument 0 must be a set-up
// handle: no other value, a bare address included, is trusted to name a
// script object, and it changes nothing.
void InstallScriptObjectNatives();
