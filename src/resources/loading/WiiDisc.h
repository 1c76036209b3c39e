#pragma once

#include <cstdint>

#include "platform/dvd/DVD.h"

// Disc access for game code. The retried wrappers repeat their operation
// until the disc answers: while the drive reports a problem (no disc, wrong
// disc, retry, fatal) they keep the console serviced frame by frame and try
// again once it clears. A path or entry that is not on the disc fails at once.
//
// On the host a failure while the drive reports no problem is never
// transient (the disc's file table does not change), so a wrapper returns it
// instead of retrying for ever. Nor does a wrapper wait out a drive problem
// once the program is asked to stop (host_stop): it fails then, and a read
// it gave up stays outstanding.

// What the wrappers ask of the application, which sets them at start-up.
// Unset hooks are skipped; without a blocking loop a drive problem costs one
// frame (a background frame or a retrace), so the clock and the disc move on.
struct DiscWrapperHooks {
    void (*checkResets)();                       // carries out a pending reset or power-off, first in a servicing step
    void (*service)();                           // input and the platform, after a servicing step's frame
    void (*raiseDiscError)(int32_t driveStatus); // shows the drive problem on the error screen
    void (*blockingLoopEntry)();                 // runs the blocking loop when something needs the screen
    void (*drawHomeScreen)();                    // the HOME menu or error over a loader waiting in its own loop
};
void SetDiscWrapperHooks(const DiscWrapperHooks& hooks);

// Opens the file at `path`; false when the path has no entry or names no file.
bool DoDVDOpen(const char* path, DVDFileInfo* fileInfo);
bool DoDVDFastOpen(int32_t entry, DVDFileInfo* fileInfo);

// Reads and waits. Returns the byte count (> 0), or a result <= 0 when the
// read ended without data while the drive was readable. Only one wrapper read
// (this, or DoDVDReadAsync without a callback) may be outstanding at a time;
// a second is refused with a message and kDVDResultFatal. `length` must be
// positive, a multiple of 32, into a 32-byte-aligned destination.
int32_t DoDVDRead(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset);

bool DoDVDClose(DVDFileInfo* fileInfo);
bool DoDVDSeekAsyncPrio(DVDFileInfo* fileInfo, int32_t offset, DVDCallback callback, int32_t priority);

// Not retried. Without a callback the wrappers' own completion takes the
// result (one outstanding read, as for DoDVDRead). Returns 1 when the read
// was queued, else 0.
int32_t DoDVDReadAsync(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset, DVDCallback callback);
int32_t DoDVDSeekPrio(DVDFileInfo* fileInfo, int32_t offset, int32_t priority);
int32_t DoDVDConvertPathToEntrynum(const char* path);
int32_t DoDVDGetDriveStatus();

// True while a wrapper read waits for its completion.
bool DoDVDReadOutstanding();

// Reads the drive state (which also delivers finished disc commands) and,
// when it reports a problem, raises it with that state and enters the
// blocking loop (without one, spends a frame on it).
void WiiDiskAndErrorCheck();

// One servicing step for code that waits in its own loop: the reset checks,
// a background frame (when allowed) or a retrace, then the service hook.
// Returns false.
bool DoHomeAndResetChecks(bool fAllowBackgroundRender);
// The HOME menu or error screen, for a loader waiting in its own loop.
void DrawHomeScreen();
