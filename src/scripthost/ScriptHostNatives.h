#pragma once

// Installs every native group of the script host into the native table;
// the application calls it at start-up, then installs the rows that only it
// can reach.
void InstallScriptHostNatives();
