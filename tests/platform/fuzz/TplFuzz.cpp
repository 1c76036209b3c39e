// Feeds arbitrary bytes to the texture-palette binder, placed in game memory
// as the system-file loader places them. A refused file must be left as it
// was; a bound one must give texture objects whose texels lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/DebugChannels.h"
#include "platform/os/HostArena.h"
#include "platform/rfl/TPL.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size == 0 || size > kMaxInput)
        return 0;
    auto* bytes = static_cast<uint8_t*>(::operator new(size, std::align_val_t{32}));
    std::memcpy(bytes, data, size);
    auto* palette = reinterpret_cast<TPLPalette*>(bytes);
    const auto fileSize = static_cast<uint32_t>(size);
    if (!TPLBind(palette, fileSize)) {
        Check(std::memcmp(bytes, data, size) == 0);
    } else {
        const uint32_t base = ToArenaAddress(bytes);
        Check(!TPLBind(palette, fileSize)); // bound once only
        for (uint32_t id = 0; id < palette->numDescriptors; ++id) {
            GXTexObj object{};
            Check(TPLGetGXTexObjFromPalette(palette, &object, id));
            const uint32_t texels =
                GXGetTexBufferSize(object.width, object.height, object.format, object.mipmap != 0 ? GX_TRUE : GX_FALSE,
                                   static_cast<uint8_t>(object.maxLod + 1.0f));
            Check(object.image >= base && object.image - base <= fileSize && texels <= fileSize - (object.image - base));
        }
        GXTexObj object{};
        Check(!TPLGetGXTexObjFromPalette(palette, &object, palette->numDescriptors));
    }
    ::operator delete(bytes, std::align_val_t{32});
    return 0;
}
