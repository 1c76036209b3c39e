/*
 * Lays out one model file's preview as a single run of framed packets in memory and leaves the
 * sending to the caller. The header packet goes first because it carries the sizes of both halves,
 * and the bigdata packets after it do not say which half they belong to.
 */
#include "PreviewWriter.h"

#include <algorithm>

#include "VrnScriptDebugClient.h"

namespace model {
namespace {

void Append(std::vector<uint8_t>& out, const DebugClientPacket& packet)
{
    const std::vector<uint8_t> framed = FrameDebugPacket(packet);
    out.insert(out.end(), framed.begin(), framed.end());
}

void AppendBigData(std::vector<uint8_t>& out, const std::vector<uint8_t>& half, size_t chunk)
{
    // The step must be above zero for the loop to advance. A half of 70000 bytes at 32768 gives
    // packets of 32768, 32768 and 4464 bytes; an empty half gives none.
    for (size_t at = 0; at < half.size(); at += chunk) {
        const size_t end = std::min(half.size(), at + chunk);
        Append(out, {"bigdata", 0, std::vector<uint8_t>(half.begin() + static_cast<std::ptrdiff_t>(at),
                                                        half.begin() + static_cast<std::ptrdiff_t>(end))});
    }
}

} // namespace

std::vector<uint8_t> PreviewStream(const std::string& fileName, const Images& images, const char* platform,
                                   size_t chunk)
{
    DebugBodyWriter header;
    header.U32(static_cast<uint32_t>(images.data.size()))
        .U32(static_cast<uint32_t>(images.graphics.size()))
        .Str(platform)
        .Str(fileName);
    std::vector<uint8_t> out;
    Append(out, {"newstart", 0, header.bytes});
    AppendBigData(out, images.data, chunk);
    AppendBigData(out, images.graphics, chunk);
    return out;
}

} // namespace model
