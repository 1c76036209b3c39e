/*
 * Owns the marker views in a fixed array and passes each Setup and Display on to those in use.
 * Init decides how many that is, and a later Init without a prefix switches both off again.
 */
#include "scripthost/natives/hud/CHudMarkers.h"

#include <algorithm>

CHudMarkers CHudMarkers::ms_HudMarkers;

void CHudMarkers::Init(int numViews, const char* prefix)
{
    // A count of -1 becomes 0 and 6 becomes 4, so view indexes stay inside the array.
    const int views = std::clamp(numViews, 0, CHudMarkerView::kMaxViews);
    for (int view = 0; view < CHudMarkerView::kMaxViews; ++view) {
        if (view >= views)
            m_pViews[view].reset();
        else if (m_pViews[view] == nullptr)
            m_pViews[view] = std::make_unique<CHudMarkerView>();
    }
    m_nNumViews = views;
    m_fValid = prefix != nullptr;
    if (m_fValid)
        for (int view = 0; view < views; ++view)
            m_pViews[view]->Init(view, views, prefix);
}

void CHudMarkers::Setup()
{
    if (m_fValid)
        for (int view = 0; view < m_nNumViews; ++view)
            m_pViews[view]->Setup();
}

void CHudMarkers::Display()
{
    if (m_fValid)
        for (int view = 0; view < m_nNumViews; ++view)
            m_pViews[view]->Display(view, m_nNumViews);
}
