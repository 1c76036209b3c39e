/*
 * Keeps decoded pictures in a ring of slots: a writer fills the slot Back gives and makes it count
 * with Push, and a reader looks with Front or At and lets go with Pop. Attach must come first,
 * since slots are found modulo m_capacity, which is 0 until then.
 */
#include "platform/movie/MovieFramePool.h"

#include "platform/os/OSReport.h"

void MovieFramePool::Attach(uint8_t* memory, const Layout& layout, uint32_t frames)
{
    OS_ASSERT(memory != nullptr && frames >= 1 && frames <= kMaxFrames);
    m_layout = layout;
    const uint32_t luma = layout.width * layout.height;
    const uint32_t chroma = layout.ChromaWidth() * layout.ChromaHeight();
    for (uint32_t i = 0; i < frames; ++i) {
        uint8_t* frame = memory + i * layout.FrameBytes();
        m_frames[i].plane[0] = frame;
        m_frames[i].plane[1] = frame + luma;
        m_frames[i].plane[2] = frame + luma + chroma;
    }
    m_capacity = frames;
    Clear();
}

void MovieFramePool::Detach()
{
    *this = MovieFramePool();
}

MovieFramePool::Frame& MovieFramePool::Back()
{
    OS_ASSERT(!IsFull());
    // With 3 slots, m_first 2 and m_count 2, slots 2 and 0 are taken and this gives (2 + 2) % 3 =
    // 1.
    return m_frames[(m_first + m_count) % m_capacity];
}

void MovieFramePool::Push()
{
    OS_ASSERT(!IsFull());
    ++m_count;
}

const MovieFramePool::Frame& MovieFramePool::Front() const
{
    OS_ASSERT(!IsEmpty());
    return m_frames[m_first];
}

const MovieFramePool::Frame& MovieFramePool::At(uint32_t i) const
{
    OS_ASSERT(i < m_count);
    return m_frames[(m_first + i) % m_capacity];
}

void MovieFramePool::Pop()
{
    OS_ASSERT(!IsEmpty());
    m_first = (m_first + 1) % m_capacity;
    --m_count;
}
