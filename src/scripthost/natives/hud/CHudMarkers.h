#pragma once

#include <memory>

#include "scripthost/natives/hud/CHudMarkerView.h"

// The HUD's warning markers of every view: one CHudMarkerView per view,
// made by Init when a race HUD starts, reset by Setup and drawn each frame
// by Display. Valid once Init was given a scene prefix; until then Setup
// and Display do nothing.
class CHudMarkers {
public:
    // `numViews` capped at four; views beyond it go, new ones are made, and
    // with a prefix each view finds its objects.
    void Init(int numViews, const char* prefix);
    void Setup();
    void Display();

    int GetNumViews() const { return m_nNumViews; }
    bool IsValid() const { return m_fValid; }
    CHudMarkerView* GetView(int view) const { return view >= 0 && view < m_nNumViews ? m_pViews[view].get() : nullptr; }

    static CHudMarkers ms_HudMarkers;

private:
    std::unique_ptr<CHudMarkerView> m_pViews[CHudMarkerView::kMaxViews];
    int m_nNumViews = 0;
    bool m_fValid = false;
};
