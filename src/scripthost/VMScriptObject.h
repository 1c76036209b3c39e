#pragma once

// The ScriptObject natives (group 21): scripts start and stop the scripts
// of game objects that carry script machines. Argument 0 must be a handle of
// a kind that wraps a script object (a setup, for now); any other value,
// a bare address included, changes nothing.
void InstallScriptObjectNatives();
