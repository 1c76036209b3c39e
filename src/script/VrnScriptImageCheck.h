#pragma once

#include <cstdint>
#include <vector>

// The check of a compiled-script image before relocation: its bounds, the
// first reason for refusal, a budget of values to visit (constant
// collections that share or nest each other cannot make the check run away),
// and every span of the image that relocation will touch.
//
// Relocation swaps and rewrites the header, the tables, each constant
// collection and its elements in place; it reads the code and the texts.
// Each of these parts is claimed as a span while the check walks the image,
// and the image is refused when a written span overlaps any other span: one
// part swapped twice, or code and texts changed after they were verified,
// would hand the interpreter data the check never saw. Read-only spans may
// share bytes (two constants naming one text).
struct VrnScriptImageCheck {
    static constexpr uint32_t kMaxValues = 1u << 20;
    static constexpr int kMaxDepth = 32;

    const uint8_t* image = nullptr;
    uint32_t size = 0;
    uint32_t valuesLeft = kMaxValues;
    int depth = 0;
    const char* error = nullptr; // the first reason for refusal

    VrnScriptImageCheck(const uint8_t* bytes, uint32_t byteCount) : image(bytes), size(byteCount) {}

    bool Fail(const char* reason)
    {
        if (error == nullptr)
            error = reason;
        return false;
    }
    // Whether `bytes` bytes at `p` lie inside the image.
    bool Contains(const uint8_t* p, uint32_t bytes) const
    {
        return p >= image && static_cast<uint32_t>(p - image) <= size &&
               bytes <= size - static_cast<uint32_t>(p - image);
    }
    // `p` + `offset` when that lies inside the image with `bytes` to spare and
    // at a multiple of `alignment` from the image's start; else null.
    const uint8_t* At(const uint8_t* p, int32_t offset, uint32_t bytes, uint32_t alignment = 1) const
    {
        const int64_t pos = (p - image) + static_cast<int64_t>(offset);
        if (pos < 0 || pos > size || bytes > size - static_cast<uint32_t>(pos) || pos % alignment != 0)
            return nullptr;
        return image + pos;
    }

    // Whether a NUL-terminated text starts at `p` and ends inside the image;
    // when it does, claims it as read.
    bool Text(const uint8_t* p);
    // Claims `bytes` bytes at `p`, which lie inside the image, as swapped or
    // rewritten by relocation (`what` names them in the refusal), or as only
    // read. Empty spans claim nothing.
    void Written(const uint8_t* p, uint32_t bytes, const char* what);
    void Read(const uint8_t* p, uint32_t bytes, const char* what);
    // Claims the 16-byte block of a constant collection of type `type` and
    // its elements, once however many values share the block (relocation
    // fixes a block up once, when it first reaches it); false when another
    // value reads the block as another type. Its contents are checked on
    // every path, so a collection that holds itself stays refused as too
    // deep.
    bool ClaimCollection(const uint8_t* block, const uint8_t* elements, uint32_t elementBytes, uint32_t type);
    // After the walk: whether no written span overlaps another span (else
    // the reason names the two parts).
    bool SpansApart();

private:
    struct Span {
        uint32_t start;
        uint32_t end;
        const char* what;
        bool written;
    };
    void Claim(const uint8_t* p, uint32_t bytes, const char* what, bool written);

    std::vector<Span> m_spans;
    std::vector<bool> m_textSeen;  // by byte: a text starting there is claimed
    std::vector<uint8_t> m_blockType; // by word: the type of the collection block claimed there, or 0
    char m_overlap[96] = {};       // the refusal naming two overlapping parts
};
