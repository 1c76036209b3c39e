#pragma once

#include <cstdint>

#include "camera/cameras/TrackCameraInstance.h"

struct TrackCameraEdit;

// The trackside camera entries of the loaded track, in creation order:
// built from the track's "g_ReplayCam" trees when a race is set up,
// adjusted by the track's editor file, destroyed at the race's clean-up.
// Static members only.
class TrackCameraManager {
public:
    static constexpr uint32_t kMaxNumbers = 200; // "ReplayCam0" .. "ReplayCam199"

    // Builds the list from the first forest found of "cameras.Forest", the
    // circuit's forest and "<track>.Forest"; nothing without one or without
    // the group. Numbers whose trees are missing or malformed are skipped.
    static void SetupCameras();
    // Destroys every entry.
    static void CleanupCameras();

    // The entry to film `p` from. In range: the enabled entry whose sphere
    // holds p at the smallest distance-to-radius ratio. Otherwise the
    // successor of the first enabled entry such that p lies between their
    // centres (the successor even when disabled), else the nearest enabled
    // entry. Ties go to the earlier entry; null when none qualifies.
    static TrackCameraInstance* FindNearest(const KoVector3& p, bool inRange);
    // The first entry whose name hashes to `hash`; null when none.
    static TrackCameraInstance* GetTrackCameraByHash(uint32_t hash);
    static void ResetAllCameras() {}

    // The editor file's records: the named entry takes the edit values
    // (false when there is none), or a new fixed entry is appended.
    static bool ApplyEdit(uint32_t nameHash, const TrackCameraEdit& edit);
    static TrackCameraInstance* AddEditedCamera(const char* name, const TrackCameraEdit& edit);

    // Appends an entry (taking ownership).
    static void Append(TrackCameraInstance* entry);
    static TrackCameraInstance* GetHead() { return ms_pHead; }

private:
    static TrackCameraInstance* ms_pHead;
    static TrackCameraInstance* ms_pTail;
};
