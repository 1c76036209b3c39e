#pragma once

#include <cstdint>

// Decoded pictures waiting to be shown, oldest first: a ring of a few
// frames of Y'CbCr planes (the picture only, no padding), in memory the
// caller gives. Not locked: the player guards it.
class MovieFramePool {
public:
    static constexpr uint32_t kMaxFrames = 4;

    struct Frame {
        int64_t time = 0;  // microseconds from the movie's start
        int32_t index = 0; // frames decoded before it
        uint8_t* plane[3] = {};
    };

    // The planes' layout: the picture's size, and the chroma planes' halving
    // in x and y (0 or 1 each).
    struct Layout {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t chromaShiftX = 0;
        uint32_t chromaShiftY = 0;

        uint32_t ChromaWidth() const { return (width + chromaShiftX) >> chromaShiftX; }
        uint32_t ChromaHeight() const { return (height + chromaShiftY) >> chromaShiftY; }
        uint32_t FrameBytes() const { return width * height + 2 * ChromaWidth() * ChromaHeight(); }
    };

    // Bytes `frames` frames of `layout` take.
    static uint32_t BytesFor(const Layout& layout, uint32_t frames) { return layout.FrameBytes() * frames; }

    // Takes `memory` (BytesFor bytes) for `frames` frames (1 to kMaxFrames)
    // and empties the pool.
    void Attach(uint8_t* memory, const Layout& layout, uint32_t frames);
    void Detach();
    bool IsAttached() const { return m_capacity != 0; }
    const Layout& GetLayout() const { return m_layout; }

    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count == m_capacity; }
    uint32_t Count() const { return m_count; }
    // The slot the next decoded frame goes into (not full), then Push.
    Frame& Back();
    void Push();
    // The oldest frame (not empty), then Pop.
    const Frame& Front() const;
    // The `i`th oldest (i < Count).
    const Frame& At(uint32_t i) const;
    void Pop();
    void Clear() { m_first = m_count = 0; }

private:
    Layout m_layout;
    Frame m_frames[kMaxFrames];
    uint32_t m_capacity = 0;
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};
