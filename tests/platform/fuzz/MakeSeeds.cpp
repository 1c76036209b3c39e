// Writes well-formed texture palettes for the fuzzer's starting corpus:
//   tpl_fuzz_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TplWriter.h"
#include "platform/gx/GX.h"

namespace {

// maxLod is the highest level's index, so the level count is one more: 32 by 16 with maxLod 3 has
// four levels, down to 4 by 2. The texel buffer is sized for the whole chain, and a mipmap filter
// is set when there is more than one level.
TplTexture Texture(uint16_t width, uint16_t height, uint32_t format, uint8_t maxLod)
{
    TplTexture t;
    t.width = width;
    t.height = height;
    t.format = format;
    t.maxLod = maxLod;
    t.minFilter = maxLod > 0 ? GX_LIN_MIP_LIN : GX_LINEAR;
    t.texels.assign(GXGetTexBufferSize(width, height, format, maxLod > 0 ? GX_TRUE : GX_FALSE,
                                       static_cast<uint8_t>(maxLod + 1)),
                    0x5A);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tpl_fuzz_seeds DIR\n");
        return 2;
    }
    // The palettes hold one, two and three textures. The last has sizes that do not fill their
    // tiles: 3 by 5 in IA4 takes two 8 by 4 tiles, 64 bytes.
    const std::vector<std::vector<TplTexture>> palettes = {
        {DrawHomeUnavailableIcon()},
        {Texture(8, 8, GX_TF_I8, 0), Texture(32, 16, GX_TF_RGB5A3, 3)},
        {Texture(16, 16, GX_TF_CMPR, 4), Texture(3, 5, GX_TF_IA4, 0), Texture(1, 1, GX_TF_I4, 0)},
    };
    int index = 0;
    for (const std::vector<TplTexture>& textures : palettes) {
        const std::vector<uint8_t> file = WriteTpl(textures);
        std::ofstream out(std::string(argv[1]) + "/palette" + std::to_string(index++) + ".tpl", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out)
            return 1;
    }
    return 0;
}
