#include "audio/game/CM_CommentTable.h"

#include <array>
#include <iterator>

#include "foundation/VornHash.h"

namespace {

constexpr uint8_t kPriority = 128;

constexpr CM_CommentInfo Always(uint32_t hash, uint32_t minRepeat) { return {hash, kPriority, 255, minRepeat, true}; }
constexpr CM_CommentInfo Often(uint32_t hash, uint32_t minRepeat) { return {hash, kPriority, 191, minRepeat, true}; }
constexpr CM_CommentInfo Half(uint32_t hash, uint32_t minRepeat) { return {hash, kPriority, 127, minRepeat, true}; }

constexpr CM_CommentInfo kFixedComments[] = {
    // The racer-independent comment of each kind.
    Always(0x704DA8E2u, 30000), // gain a position
    Always(0x1183B3ABu, 30000), // lose a position
    Always(0x0C23D443u, 30000), // contest a position
    Always(0x222A21B1u, 30000), // collision
    Often(0x4F407630u, 30000),  // off the track
    Often(0x255F6F16u, 30000),  // wrong way
    Always(0x7B318993u, 30000), // collision alert
    Always(0xC3BB437Eu, 30000), // special move acquired
    Always(0x049331CAu, 30000), // special move used
    Always(0xD715075Eu, 30000), // hit by a special move
    Always(0x1C75B527u, 30000), // attack
    Always(0x00BD4778u, 30000), // attack missed
    // Laps 2, 3 and 4, and the final lap.
    Always(0xD95D80CDu, 30000),
    Always(0x0B102B5Cu, 30000),
    Always(0xD07C64A9u, 30000),
    Always(0xEF87189Cu, 30000),
    // The race start, last place: near, middling, far.
    Always(0x4F3E9C56u, 5000),
    Always(0x9CFC8C90u, 5000),
    Always(0x724C299Bu, 5000),
    // The field close together, spread out.
    Half(0xF1EC3C73u, 60000),
    Half(0x310BD2E9u, 60000),
    // The race's activity: calm, busy, wild.
    Half(0x61BA8529u, 30000),
    Half(0x112B8778u, 30000),
    Half(0x5B947C0Cu, 30000),
    // The harbour's introduction, two lines of one sentence: the first
    // runs on into the second.
    {Hash("INT1_HA"), kPriority, 255, 5000, false},
    Always(Hash("INT2_HAR"), 5000),
};

// The drivers the announcer names, by voice name: every racer who speaks.
constexpr const char* kDriverVoices[] = {
    "BLAZE", "MARLA", "SABLE", "DROVIK", "GRUMBOLO", "PETALYN", "JANKEN", "LOOTZO", "GALE",
    "SPRAYLINE", "FLUX", "RIDGECLAW", "SQUEAK", "PEMBE", "PEAK", "CUMBIO", "ORBITOP", "ARENAFIST",
    "MORBEL", "WINGPOD", "RUSHCAB", "LIFTBIKE", "FORKLIFT", "PLUNKO", "GIZMAR", "CROWD", "AVATAR",
};

// The kinds of comment the speech data has for each driver ("LEAD_" and the
// voice name, ...): those the race's events ask for.
struct DriverKind {
    const char* prefix;
    uint8_t probability;
    uint32_t minRepeat;
};
constexpr DriverKind kDriverKinds[] = {
    {"LEAD_", 255, 30000},    {"GAIN_", 255, 30000},   {"LOST_", 255, 30000},   {"TRAIL_", 255, 30000},
    {"HIT_", 255, 30000},     {"WNGWY_", 191, 30000},  {"ALERT_", 255, 30000},  {"VALT_", 255, 30000},
    {"VALTU_", 255, 30000},   {"VALTM_", 255, 30000},  {"ATTACK_", 255, 30000}, {"ATTFAIL_", 255, 30000},
    {"RESULT1_", 255, 5000},  {"RESULT2_", 255, 5000}, {"RESULT3_", 255, 5000}, {"RESULT4_", 255, 5000},
    {"FINFAIL_", 255, 5000},
};

// The name hash of the prefix followed by the voice name.
constexpr uint32_t DriverCommentHash(const char* prefix, const char* voice)
{
    char name[32] = {};
    size_t at = 0;
    for (const char* c = prefix; *c != '\0'; ++c)
        name[at++] = *c;
    for (const char* c = voice; *c != '\0'; ++c)
        name[at++] = *c;
    return Hash(name);
}

constexpr size_t kCount = std::size(kFixedComments) + std::size(kDriverVoices) * std::size(kDriverKinds);

constexpr std::array<CM_CommentInfo, kCount + 1> MakeTable()
{
    std::array<CM_CommentInfo, kCount + 1> table{};
    size_t at = 0;
    for (const CM_CommentInfo& info : kFixedComments)
        table[at++] = info;
    for (const char* voice : kDriverVoices)
        for (const DriverKind& kind : kDriverKinds)
            table[at++] = {DriverCommentHash(kind.prefix, voice), kPriority, kind.probability, kind.minRepeat, true};
    table[at] = {kCM_CommentTableEnd, 0, 0, 0, false};
    return table;
}

constexpr std::array<CM_CommentInfo, kCount + 1> kTable = MakeTable();
static_assert(kTable[std::size(kFixedComments)].m_Hash == Hash("LEAD_BLAZE"));

} // namespace

const CM_CommentInfo* const CM_CommentTable = kTable.data();
const std::span<const char* const> CM_DriverVoices = kDriverVoices;
