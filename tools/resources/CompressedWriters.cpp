/*
 * Packs data with zlib in two layouts and reads one of them back. A zipped file is one stream
 * holding a 4-byte big-endian length and the content; a package is a 72-byte table followed by a
 * separate stream for each file that is not empty. Both writers compress through Deflate.
 */
#include "CompressedWriters.h"

#include <zlib.h>

#include <cstdlib>

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        std::abort(); // only on exhausted memory: the bound is always enough
    // compress2 has replaced the bound in `size` with the length really used.
    out.resize(size);
    return out;
}

std::vector<uint8_t> WriteZippedFile(const std::vector<uint8_t>& data)
{
    const auto n = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> content = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                    static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    content.insert(content.end(), data.begin(), data.end());
    return Deflate(content);
}

std::vector<uint8_t> WriteCompressedPackage(const std::array<std::vector<uint8_t>, 6>& files)
{
    std::vector<uint8_t> package(6 * 12, 0);
    auto put = [&package](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            package[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    for (size_t f = 0; f < files.size(); ++f) {
        if (files[f].empty())
            continue;
        const std::vector<uint8_t> stream = Deflate(files[f]);
        // An entry holds offset, full size and packed size. The offset is taken before the stream
        // is appended, so the first is 72; an empty file's entry stays zero.
        put(f * 12, static_cast<uint32_t>(package.size()));
        put(f * 12 + 4, static_cast<uint32_t>(files[f].size()));
        put(f * 12 + 8, static_cast<uint32_t>(stream.size()));
        package.insert(package.end(), stream.begin(), stream.end());
    }
    return package;
}

bool ReadZippedFile(const std::vector<uint8_t>& zipped, std::vector<uint8_t>* data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(zipped.data());
    z.avail_in = static_cast<uInt>(zipped.size());
    int status = Z_OK;
    // Each pass yields up to 16384 bytes. Input that is cut short ends the loop with an error
    // status once inflate can make no progress.
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    // Bytes left after the stream are refused as well; `data` is changed only when every check
    // passes.
    if (status != Z_STREAM_END || z.avail_in != 0 || out.size() < 4)
        return false;
    const uint32_t length = uint32_t{out[0]} << 24 | uint32_t{out[1]} << 16 | uint32_t{out[2]} << 8 | out[3];
    if (length != out.size() - 4)
        return false;
    data->assign(out.begin() + 4, out.end());
    return true;
}
