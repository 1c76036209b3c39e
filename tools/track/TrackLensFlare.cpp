/*
 * Turns the "sun" directive into a chunk of six big-endian words. The directive's keys are read
 * into a TrackSun, which is serialised and appended to the track file only when every read
 * succeeded.
 */
#include "TrackLensFlare.h"

#include <bit>

#include "BigEndianOut.h"
#include "TrackFile.h"
#include "resources/formats/ChunkHeader.h"

std::vector<uint8_t> WriteLensFlareChunk(const TrackSun& sun)
{
    std::vector<uint8_t> payload;
    for (const float f : {sun.x, sun.y, sun.z, sun.w})
        PutBE32(payload, std::bit_cast<uint32_t>(f));
    PutBE32(payload, sun.flares);
    PutBE32(payload, std::bit_cast<uint32_t>(sun.ratio));
    return payload;
}

bool WriteTrackLensFlare(const TrackSource& source, const CentreLine&, TrackFileOut* out, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("sun", &d, error))
        return false;
    if (d == nullptr)
        return true;
    TrackSun sun;
    float at[3] = {};
    if (!d->Floats("at", at, 3, error) || !d->UInt("flares", &sun.flares, error) ||
        !d->Float("ratio", &sun.ratio, error))
        return false;
    // No key sets w, so it is written as the 1.0 that TrackSun starts with.
    sun.x = at[0];
    sun.y = at[1];
    sun.z = at[2];
    out->file.AddChunk(ChunkId("LF 2"), WriteLensFlareChunk(sun), {});
    return true;
}
