// Feeds the widget toolkit's two asset readers: the first byte chooses the
// bitmap-font definition (even) or the DDS texture (odd), the rest is the
// file. A font that loads is then measured over every character code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devtools/widgets/KoGui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A copy of exactly the file's size, so reads past its end are caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        KoGui gui;
        if (!gui.LoadFontDef(file.data(), file.size()))
            return 0;
        char text[256];
        for (int i = 0; i < 255; ++i)
            text[i] = static_cast<char>(i + 1);
        text[255] = '\0';
        int32_t count = 300;
        volatile int32_t sink = gui.StringWidth(count, text);
        (void)sink;
    } else {
        std::vector<uint8_t> texels(256 * 256 * 4);
        volatile bool sink = KoGui::PrepareTexture(file.data(), file.size(), texels.data());
        (void)sink;
    }
    return 0;
}
