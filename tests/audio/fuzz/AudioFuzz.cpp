// Feeds arbitrary bytes to the readers of the audio library's outside data:
// the slim XML parser (audio descriptions and reverb presets go through it).
// The first byte picks the reader; the rest is the document, in a game-heap
// buffer of exactly its size, so a read past it shows.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/al0/XoAL0_XMLParserSlim.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint8_t kReaders = 1;

// Asks the questions the description readers ask at every report, and
// checks the stack answers stay consistent.
class Walker : public XoAL0_XMLParserSlim {
public:
    uint32_t OnElementOpen(const char* name) override
    {
        if (!CheckElement(name) && std::strlen(name) <= kStackNameLength)
            __builtin_trap();
        return Visit();
    }
    uint32_t OnElementClose(const char* name) override
    {
        if (name != nullptr || GetStackElementName(0) == nullptr)
            __builtin_trap();
        return Visit();
    }
    uint32_t OnAttributeName(const char* name) override
    {
        XoAL0_XMLParserSlim::OnAttributeName(name);
        return Visit();
    }
    uint32_t OnAttributeValue(const char* value) override
    {
        CheckElementAttrib(value, "name");
        return Visit();
    }

private:
    uint32_t Visit()
    {
        uint32_t depth = 0;
        while (GetStackElementName(-static_cast<int32_t>(depth)) != nullptr)
            ++depth;
        if (depth > kStackEntries || GetStackElementName(1) != nullptr)
            __builtin_trap();
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % kReaders;
    const auto bytes = static_cast<uint32_t>(size - 1);
    // Exactly the input's size, so that a read past it meets the heap's
    // poisoned block tail.
    auto* buffer = static_cast<char*>(mem::malloc(bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    switch (reader) {
    default: {
        Walker parser;
        parser.ParseData(buffer, bytes);
        break;
    }
    }
    mem::free(buffer);
    return 0;
}
