#pragma once

#include <vector>

#include "platform/gx/GXState.h"

// While it lives, what is drawn is read, as a window or a picture writer
// reads it: the work done only for a reader of the drawing then runs.
class DrawnScope {
public:
    DrawnScope() { host_gx::SetDrawSink(&m_drawn); }
    ~DrawnScope() { host_gx::SetDrawSink(nullptr); }
    DrawnScope(const DrawnScope&) = delete;
    DrawnScope& operator=(const DrawnScope&) = delete;

private:
    std::vector<host_gx::DrawRecord> m_drawn;
};
