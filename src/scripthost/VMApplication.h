#pragma once

// The Application natives (group 0) that need nothing of the application;
// the rows over the application object and the platform are installed by
// the application itself.
void InstallApplicationNatives();
