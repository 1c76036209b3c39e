// tests/race/fuzz/MakeGhostSeeds FOLDER: the ghost clip fuzzer's starting
// corpus, written by the clip writer: a lap ghost and a race ghost driven
// round a circle, and a lap ghost whose header a little-endian machine wrote.
// Circuit and racer are 0, as a ghost without either expects.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "race/GhostFormat.h"

namespace {

// `ticks` ticks round a circle of 80 m, turning as it goes.
std::unique_ptr<sGhostData> Drive(uint32_t ticks, uint32_t ghostType)
{
    auto ghost = std::make_unique<sGhostData>();
    ghost->header.SetFresh(0, 0);
    ghost->header.ghost_type = ghostType;
    ghost->header.best_lap = ticks << 12;
    ghost->header.race_time = ticks << 12;
    for (uint32_t t = 0; t < ticks && t < sGhostCarData::kMaxTicks; ++t) {
        const float angle = static_cast<float>(t) * 0.003f;
        KoQuaternion rotation;
        rotation.CreateRotation(KoVector3(0.0f, 1.0f, 0.0f), angle);
        sGhostCarData& data = ghost->m_pData;
        PackGhostPosition(KoVector3(80.0f * std::cos(angle), 2.0f, 80.0f * std::sin(angle)),
                          data.position_stream + t / 3 * sGhostCarData::kPositionBytes);
        PackGhostOrientation(rotation, data.orientation_strean + t / 4 * sGhostCarData::kOrientationBytes);
        sAnimLogicParams params;
        params.SetSteering(std::sin(angle));
        params.SetSpeed(2.0f);
        StoreGhostAnimation(params, data.anim_params + t * sGhostCarData::kAnimationBytes);
    }
    return ghost;
}

bool Save(const std::string& path, const uint8_t* data, uint32_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    bool ok = true;
    static uint8_t clip[GhostClip::kMaxClipBytes];
    const struct {
        const char* name;
        uint32_t ticks;
        uint32_t type;
        uint8_t endian;
    } seeds[] = {
        {"lap", 2000, sGhostDataHeader::kLapGhost, 1},
        {"race", 500, sGhostDataHeader::kRaceGhost, 1},
        {"lap-little-endian", 1200, sGhostDataHeader::kLapGhost, 0},
    };
    for (const auto& seed : seeds) {
        std::unique_ptr<sGhostData> ghost = Drive(seed.ticks, seed.type);
        ghost->header.endian = seed.endian;
        const uint32_t size = GhostClip::Compress(*ghost, clip);
        ok = size != 0 && Save(folder + "/" + seed.name, clip, size) && ok;
    }
    return ok ? 0 : 1;
}
