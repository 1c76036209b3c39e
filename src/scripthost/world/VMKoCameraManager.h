#pragma once

// The camera natives (groups 5, 6 and 14): scripts find repository cameras
// by name, put them on views, shape the views and read which racer a view
// follows. Cameras reach scripts as unsigned numbers (their arena
// addresses); a number is used only when it names a camera of the
// repository, so a stale or made-up number does nothing.
void InstallCameraNatives();
// Destroys the cameras scripts made and did not destroy: once the scripts
// that held them are gone, nothing else can.
void DestroyScriptCameras();
