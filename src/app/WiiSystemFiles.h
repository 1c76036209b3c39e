#pragma once

// The console's own files, loaded once at start-up: the audio library, the
// error screens' UI package with the render list their screens draw into,
// the HOME menu's icon and files, then the avatar library.
void WiiLoadSystemFiles();
