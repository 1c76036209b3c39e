#pragma once

#include <cstddef>
#include <cstdint>

class CSceneEntry;
class Racer;

// The lock-on markers shown over one racer, one per split-screen view: a
// HUD object that opens when the view's racer locks on to this racer, loops
// while the lock holds, closes when it ends, and follows the kart on screen
// with a size that grows as it comes closer.
class RacerTargetManager {
public:
    static constexpr uint32_t kNumViews = 4;
    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;
    static constexpr size_t kObjNameSize = 64;
    // A view's marker, one step of its cycle per update.
    enum State : uint32_t { kClosed = 0, kOpening = 1, kLocked = 2, kClosing = 3 };

    RacerTargetManager();
    RacerTargetManager(const RacerTargetManager&) = delete;
    RacerTargetManager& operator=(const RacerTargetManager&) = delete;

    // Binds the markers to the racer's HUD scene for the player count; an
    // unknown count leaves them cleared.
    void Init(Racer* racer);
    // Unbinds and hides every marker.
    void Cleanup();
    // Each frame for each view: the marker's state, place and size.
    void UpdateView(unsigned int uView);

    uint32_t GetState(uint32_t view) const { return view < kNumViews ? m_uState[view] : kClosed; }
    bool IsVisible(uint32_t view) const { return view < kNumViews && m_bVisible[view]; }
    const char* GetObjName(uint32_t view) const { return view < kNumViews ? m_ObjName[view] : ""; }
    uint32_t GetObjNameHash(uint32_t view) const { return view < kNumViews ? m_uObjNameHash[view] : kNoObject; }
    const CSceneEntry* GetHudScene() const { return m_pHudScene; }

private:
    // Starts the animation of the new state and keeps it.
    void ChangeState(unsigned int view, unsigned int state);
    void Hide(unsigned int view);

    Racer* m_pRacer = nullptr; // the racer the markers are shown over
    uint32_t m_uState[kNumViews] = {};
    bool m_bVisible[kNumViews] = {};
    uint32_t m_uObjNameHash[kNumViews] = {};
    char m_ObjName[kNumViews][kObjNameSize] = {};
    CSceneEntry* m_pHudScene = nullptr;
};
