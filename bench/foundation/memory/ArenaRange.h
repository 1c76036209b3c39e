#pragma once

#include <cstdint>

// A range of arena memory for a benchmark, given back when it ends.
class ArenaRange {
public:
    explicit ArenaRange(uint32_t size);
    ~ArenaRange();
    ArenaRange(const ArenaRange&) = delete;
    ArenaRange& operator=(const ArenaRange&) = delete;

    void* Get() const { return m_p; }

private:
    void* m_p;
};
