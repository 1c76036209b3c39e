#pragma once

#include <cstdint>

class CObjectEntry;
class CSceneEntry;
class CTextureObject;
struct HudRacerMarker;

// One view's warnings along the bottom of the HUD: markers of racers close
// behind (rear warnings: the pursuer's head, a star while its special move
// runs, a spin while it is stunned) and of incoming special-move objects
// and projectiles. The racer's controller picks and places the markers;
// this binds them to the "HUD" scene's objects, seven slots of each.
class CHudMarkerView {
public:
    static constexpr int kSlots = 7;
    static constexpr int kMaxViews = 4;
    // Objects are found by name: "<prefix>\<name>_<slot><view suffix>".
    static constexpr int kNameSize = 128;

    // Finds the view's objects for view `view` of `numViews`; any object
    // missing (or a name too long to build) puts the view in error. Rear
    // warnings are shown only with a single view.
    void Init(int view, int numViews, const char* prefix);
    // Back to no marker shown and no animation running.
    void Setup();
    // The markers of the racer that view `view` follows, from its
    // controller, for the view's camera.
    void Display(int view, int numViews);
    // Shows `rearCount` rear and `moveCount` special-move markers; the slots
    // beyond them are hidden.
    void Show(const HudRacerMarker* rear, int rearCount, const HudRacerMarker* moves, int moveCount, int view,
              int numViews);

    // Where a marker at lateral position `position` (-1 to 1) sits on view
    // `view` of `numViews`: x, and y for a rear (or special-move) marker.
    static float MarkerX(float position, int view, int numViews);
    static float MarkerY(bool rear, int view, int numViews);

    bool m_fError = false;
    bool m_fDoNormalWarnings = false;
    bool m_fPlayingValtor[kSlots] = {};
    bool m_fPlayingSpin[kSlots] = {};
    CSceneEntry* m_pHUDScene = nullptr;
    CObjectEntry* m_ptr_Rear[kSlots] = {};
    CTextureObject* m_ptr_RearObjects[kSlots] = {};
    CObjectEntry* m_ptr_RearStar[kSlots] = {};
    CTextureObject* m_ptr_RearArrow[kSlots] = {};
    CObjectEntry* m_ptr_Revenge[kSlots] = {};
    CTextureObject* m_ptr_RevengeObjects[kSlots] = {};
    CObjectEntry* m_ptr_RevengeArrow[kSlots] = {};

private:
    void ShowRear(int slot, const HudRacerMarker& marker, int view, int numViews);
    void ShowMove(int slot, const HudRacerMarker& marker, int view, int numViews);
};
