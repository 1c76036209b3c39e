/*
 * Turns track directives into a road in three passes: the first reads places and widths, the
 * second measures the legs and the running distance, the third joins the legs at each point into
 * its frame and edges. The third needs the legs on both sides of a point, so all must be measured
 * first. A failed Build can leave the points half filled.
 */
#include "CentreLine.h"

namespace {

constexpr float kDefaultWidth = 10.0f;
const Vec3 kUp{0.0f, 1.0f, 0.0f};

} // namespace

bool CentreLine::Build(const TrackSource& source, std::string* error)
{
    const TrackDirective* track = nullptr;
    const TrackDirective* open = nullptr;
    if (!source.TakeOne("track", &track, error) || !source.TakeOne("open", &open, error))
        return false;
    if (track == nullptr) {
        *error = "no track directive";
        return false;
    }
    if (!track->ArgText(0, &m_name, error))
        return false;
    m_looping = open == nullptr;

    m_points.clear();
    // Declared outside the loop so that a width holds for the following points until another is
    // given.
    float width = kDefaultWidth;
    for (const TrackDirective* d : source.Take("point")) {
        CentrePoint p;
        if (!d->ArgFloat(0, &p.pos.x, error) || !d->ArgFloat(1, &p.pos.y, error) ||
            !d->ArgFloat(2, &p.pos.z, error) || !d->Float("width", &width, error))
            return false;
        if (!(width > 0.0f))
            return d->Fail("width= must be positive", error);
        p.width = width;
        // Kept as a pointer for later error messages, so the directive must outlive the points.
        p.directive = d;
        m_points.push_back(p);
    }
    const size_t n = m_points.size();
    if (n < (m_looping ? 3u : 2u)) {
        *error = m_looping ? "a looping track needs at least 3 points" : "an open track needs at least 2 points";
        return false;
    }

    std::vector<Vec3> legs(Legs());
    m_length = 0.0f;
    for (size_t i = 0; i < Legs(); ++i) {
        const Vec3 leg = m_points[Next(i)].pos - m_points[i].pos;
        const float length = Length(leg);
        // A loop's closing leg is tested too, so its first point must not be repeated at the end.
        if (!(length > 0.0f))
            return m_points[Next(i)].directive->Fail("point at the same place as the one before", error);
        m_points[i].trackDist = m_length;
        legs[i] = leg * (1.0f / length);
        m_length += length;
    }
    // An open line has one leg fewer than points, so the loop above never reaches its last point.
    if (!m_looping)
        m_points[n - 1].trackDist = m_length;

    for (size_t i = 0; i < n; ++i) {
        CentrePoint& p = m_points[i];
        const bool first = !m_looping && i == 0;
        const bool last = !m_looping && i == n - 1;
        const Vec3 in = first ? legs[0] : legs[(i + legs.size() - 1) % legs.size()];
        const Vec3 out = last ? legs[legs.size() - 1] : legs[i];
        p.tangent = Unit(in + out);
        // Two unit legs add up to length 2 straight on, 1.41 at a right angle and almost 0 at a
        // reversal, which leaves no direction.
        if (Length(in + out) < 1e-3f)
            return p.directive->Fail("the line turns back on itself here", error);
        p.side = Unit(Cross(kUp, p.tangent));
        if (Length(Cross(kUp, p.tangent)) < 1e-3f)
            return p.directive->Fail("the line runs vertically here", error);
        p.up = Cross(p.tangent, p.side);
        p.left = p.pos + p.side * (p.width * 0.5f);
        p.right = p.pos - p.side * (p.width * 0.5f);
    }
    return true;
}
