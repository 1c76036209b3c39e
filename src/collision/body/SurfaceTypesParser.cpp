/*
 * Turns the surface definition text into records of the surface table. A tokenizer cuts the text
 * up in place; ParseRecords takes a name, an opening brace and a body for each record, and a known
 * keyword in the body hands its parsed value to a store function in kKeywords. A bad value is
 * reported and leaves the field as it was, while a missing opening brace, an early end or a full
 * table stops the parse with a reason and a line. Records finished before such a stop stay in the
 * table.
 */
#include "collision/body/SurfaceTypesParser.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "collision/body/SurfaceType.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"

namespace {

constexpr uint32_t kNameLength = 31;   // characters kept of a name; the field holds 32
constexpr uint32_t kHashedLength = 255; // characters hashed of a viewer-surface or rumble name

#define SURFACE_LOG(...) DebugTTYPrint(tty::kGame, __VA_ARGS__)

uint32_t HashPrefix(const char* text, uint32_t limit)
{
    const auto length = static_cast<uint32_t>(strnlen(text, limit));
    return vornhash(reinterpret_cast<const unsigned char*>(text), length, kVornHashInitial);
}

// Copies at most 31 characters and zero-fills the rest of the field.
void CopyName(char (&field)[32], const char* text)
{
    // The length stops at 31 so that the last byte stays zero; clearing the field first removes
    // the tail of a longer name stored before.
    const size_t length = strnlen(text, kNameLength);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, length);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Splits the text into tokens in place, skipping "//" comments, and counts
// the lines (LF ends one) so that a failure can name where it lies.
class Tokenizer {
public:
    // The text has to be writable and end in a zero; tokens point into it and live only as long as
    // it does.
    explicit Tokenizer(char* text) : m_pNext(text) {}

    // The next token, or null at the end of the text.
    const char* Next()
    {
        for (;;) {
            while (*m_pNext != '\0' && IsSpace(*m_pNext))
                Skip();
            if (*m_pNext == '\0')
                return nullptr;
            char* token = m_pNext;
            // A comment is seen only where a token would start: in "a//b" the slashes belong to
            // the token.
            if (token[0] == '/' && token[1] == '/') {
                // The rest of the line, spaces included, then every line end.
                while (*m_pNext != '\0' && !IsLineEnd(*m_pNext))
                    ++m_pNext;
                while (IsLineEnd(*m_pNext))
                    Skip();
                continue;
            }
            // Taken before the step past the token, which may already count the next line.
            m_uTokenLine = m_uLine;
            while (*m_pNext != '\0' && !IsSpace(*m_pNext))
                ++m_pNext;
            if (*m_pNext != '\0') {
                Skip();
                // Cut only after Skip has read the character: overwritten earlier, a line feed
                // would not be counted. At the end of the text there is nothing to cut, and the
                // next call finds the zero.
                m_pNext[-1] = '\0';
            }
            return token;
        }
    }

    // The line of the last token returned, from 1.
    uint32_t Line() const { return m_uTokenLine; }

private:
    void Skip() { m_uLine += *m_pNext++ == '\n' ? 1 : 0; }

    char* m_pNext;
    uint32_t m_uLine = 1;
    uint32_t m_uTokenLine = 1;
};

// The conversion of an unsigned scan in 32 bits: an optional sign, in base 16
// an optional "0x", at least one digit; a magnitude past 32 bits gives
// 0xFFFFFFFF, a minus sign the negation modulo 2^32.
bool ScanUnsigned(const char* text, uint32_t base, uint32_t* out)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The prefix is passed over only when a digit follows; otherwise the scan reads its 0 and
    // stops at the x.
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::isxdigit(text[2]))
        text += 2;
    uint64_t value = 0;
    bool any = false;
    for (;; ++text) {
        uint32_t digit;
        if (*text >= '0' && *text <= '9')
            digit = static_cast<uint32_t>(*text - '0');
        else if (base == 16 && *text >= 'a' && *text <= 'f')
            digit = static_cast<uint32_t>(*text - 'a' + 10);
        else if (base == 16 && *text >= 'A' && *text <= 'F')
            digit = static_cast<uint32_t>(*text - 'A' + 10);
        else
            break;
        any = true;
        value = value * base + digit;
        // Held at 2^32, one past the largest result, so the 64-bit sum cannot overflow however
        // long the number is.
        if (value > 0xFFFFFFFFu)
            value = 0x100000000u; // saturated; more digits keep it there
    }
    if (!any)
        return false;
    // Overflow is settled before the sign: "-5" gives 4294967291, but "-4294967296" gives
    // 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu)
        *out = 0xFFFFFFFFu;
    else
        *out = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return true;
}

// "0x..." and "0X..." are hexadecimal, anything else decimal; a leading
// number is enough.
bool ParseUnsignedInteger(const char* token, uint32_t* out)
{
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return ScanUnsigned(token + 2, 16, out);
    return ScanUnsigned(token, 10, out);
}

bool ParseFloat(const char* token, float* out)
{
    char* end = nullptr;
    // Text after the number is allowed, so "0.25f" reads as 0.25; strtof also takes "nan" and
    // "inf".
    const float value = std::strtof(token, &end);
    if (end == token)
        return false;
    *out = value;
    return true;
}

bool ParseBool(const char* token, bool* out)
{
    static constexpr struct {
        const char* text;
        bool value;
    } kWords[] = {{"0", false}, {"false", false}, {"no", false}, {"1", true}, {"true", true}, {"yes", true}};
    // The match is exact and minds case: "True" is a bad value.
    for (const auto& word : kWords) {
        if (std::strcmp(token, word.text) == 0) {
            *out = word.value;
            return true;
        }
    }
    return false;
}

enum class Kind { Unsigned, Float, UnitFloat, Bool, Name };

struct Value {
    // Points into the text, which is unloaded after the parse, so a store function must copy or
    // hash it.
    const char* token;
    uint32_t u;
    float f;
    bool b;
};

// A keyword of a record's body. `fallback` names the value the bad-value line
// claims; a row without one prints nothing for a bad value. A value that
// parses is handed to `store`.
struct Keyword {
    const char* name;
    Kind kind;
    // Text for the message only: the real default comes from StartRecord or the structs' own
    // initialisers, and the two have to be changed together.
    const char* fallback;
    void (*store)(SurfaceType& s, const Value& v);
};

// "COL_<event>_L", "_M" and "_S" for a wall surface's collision sounds.
uint32_t CollisionSoundHash(const char* event, char size)
{
    // Room for "COL_", 31 characters, the underscore, the size letter and the final zero.
    // "WALL_WOOD" with 'L' makes "COL_WALL_WOOD_L".
    char text[4 + kNameLength + 3] = "COL_";
    const size_t length = strnlen(event, kNameLength);
    std::memcpy(text + 4, event, length);
    text[4 + length] = '_';
    text[5 + length] = size;
    text[6 + length] = '\0';
    return Hash(text);
}

void StoreAudioEvent(SurfaceType& s, const Value& v)
{
    CopyName(s.mAudioEventName, v.token);
    s.mAudioEventHash = Hash(v.token);
    s.mbIsWallType = std::strstr(s.mAudioEventName, "WALL") != nullptr;
    // The zeros clear the sounds that an earlier g_audioEventName in the same body may have set.
    s.mAudioEventColLarge = s.mbIsWallType ? CollisionSoundHash(s.mAudioEventName, 'L') : 0;
    s.mAudioEventColMed = s.mbIsWallType ? CollisionSoundHash(s.mAudioEventName, 'M') : 0;
    s.mAudioEventColSoft = s.mbIsWallType ? CollisionSoundHash(s.mAudioEventName, 'S') : 0;
}

void StoreAiType(SurfaceType& s, const Value& v)
{
    CopyName(s.mAiSurfaceType, v.token);
    // Case is ignored but the word is kept as written, so "Track" stays "Track" in the record.
    for (const char* known : {"none", "track", "walkable"})
        if (strcasecmp(v.token, known) == 0)
            return;
    SURFACE_LOG("Bad value following e_aitype declaration - \"%s\" - defaulting to none\n", v.token);
    CopyName(s.mAiSurfaceType, "none");
}

using S = SurfaceType;
// Lambdas without captures become plain function pointers, which lets the whole table be constant.
// Names are matched with case.
constexpr Keyword kKeywords[] = {
    {"e_color", Kind::Unsigned, "0xffffffff", [](S& s, const Value& v) { s.mColour = v.u; }},
    {"e_transparency", Kind::Float, "0.0", [](S& s, const Value& v) { s.mTransparency = v.f; }},
    {"e_aitype", Kind::Name, nullptr, StoreAiType},
    {"g_viewerSurface", Kind::Name, nullptr,
     [](S& s, const Value& v) { s.mViewerSurfaceHash = HashPrefix(v.token, kHashedLength); }},
    {"g_rumble", Kind::Name, nullptr, [](S& s, const Value& v) { s.mRumbleType = HashPrefix(v.token, kHashedLength); }},
    {"g_drivable", Kind::Unsigned, "true", [](S& s, const Value& v) { s.bDrivable = v.u != 0; }},
    {"g_restitution", Kind::Float, "0.25f", [](S& s, const Value& v) { s.fRestitution = v.f; }},
    {"g_speed", Kind::UnitFloat, "1.0f", [](S& s, const Value& v) { s.fSpeed = v.f; }},
    {"g_driftspeed", Kind::UnitFloat, "1.0f", [](S& s, const Value& v) { s.fDriftSpeed = v.f; }},
    {"g_bumpiness", Kind::Float, "0.0f", [](S& s, const Value& v) { s.fBumpiness = v.f; }},
    {"g_sink", Kind::Float, "0.0f", [](S& s, const Value& v) { s.fSink = v.f; }},
    {"g_grip", Kind::Float, "1.0f", [](S& s, const Value& v) { s.fGrip = v.f; }},
    {"g_secondPhaseGrip", Kind::Float, "-1.0f", [](S& s, const Value& v) { s.fSecondPhaseGrip = v.f; }},
    {"g_collidable", Kind::Bool, "true", [](S& s, const Value& v) { s.bCollidable = v.b; }},
    {"g_reset", Kind::Bool, "false", [](S& s, const Value& v) { s.bReset = v.b; }},
    // The value is read, but the file cannot make a water surface.
    {"g_water", Kind::Bool, "false", [](S& s, const Value&) { s.bWater = false; }},
    {"g_slowSpeedDrivable", Kind::Bool, "false", [](S& s, const Value& v) { s.bSlowSpeedDrivable = v.b; }},
    {"g_skidmark", Kind::Name, nullptr,
     [](S& s, const Value& v) {
         // Other words, "1" included, turn the marks off without a message, since a Name value is
         // not checked before it is stored.
         s.mbApplySkidMark = std::strcmp(v.token, "true") == 0 || std::strcmp(v.token, "yes") == 0;
     }},
    {"g_trackmark", Kind::Name, nullptr, [](S& s, const Value& v) { s.mTrackMarkHash = Hash(v.token); }},
    {"g_audioEventName", Kind::Name, nullptr, StoreAudioEvent},
    {"g_particleType_Light", Kind::Name, nullptr,
     [](S& s, const Value& v) { s.m_ParticleParams.SetParticleGroupHash_Light(Hash(v.token)); }},
    {"g_particleType_Medium", Kind::Name, nullptr,
     [](S& s, const Value& v) { s.m_ParticleParams.SetParticleGroupHash_Medium(Hash(v.token)); }},
    {"g_particleType_Heavy", Kind::Name, nullptr,
     [](S& s, const Value& v) { s.m_ParticleParams.SetParticleGroupHash_Heavy(Hash(v.token)); }},
    {"g_particleMediumLevelSteerThreshold", Kind::Float, "1.0f",
     [](S& s, const Value& v) { s.m_ParticleParams.SetMediumLevelSteerThreshold(v.f); }},
    {"g_particleMinScaleSpeed", Kind::Float, "2.0f",
     [](S& s, const Value& v) { s.m_ParticleParams.SetMinScaleSpeed(v.f); }},
    {"g_particleMaxScaleSpeed", Kind::Float, "100.0f",
     [](S& s, const Value& v) { s.m_ParticleParams.SetMaxScaleSpeed(v.f); }},
    {"g_particleType_Collision", Kind::Name, nullptr,
     [](S& s, const Value& v) { s.m_ParticleParams.SetParticleGroupHash_Collision(Hash(v.token)); }},
    {"g_particleMinScaleCollisionSpeed", Kind::Float, "0.0f",
     [](S& s, const Value& v) { s.m_ParticleParams.SetMinScaleCollisionSpeed(v.f); }},
    {"g_particleMaxScaleCollisionSpeed", Kind::Float, "0.0f",
     [](S& s, const Value& v) { s.m_ParticleParams.SetMaxScaleCollisionSpeed(v.f); }},
};

const Keyword* FindKeyword(const char* token)
{
    for (const Keyword& keyword : kKeywords)
        if (std::strcmp(token, keyword.name) == 0)
            return &keyword;
    return nullptr;
}

// Parses the keyword's value and stores it, or prints why not.
void ApplyKeyword(SurfaceType& s, const Keyword& keyword, const char* token)
{
    Value value{token, 0, 0.0f, false};
    bool good = true;
    switch (keyword.kind) {
    case Kind::Unsigned:
        good = ParseUnsignedInteger(token, &value.u);
        break;
    case Kind::Float:
    case Kind::UnitFloat:
        good = ParseFloat(token, &value.f);
        break;
    case Kind::Bool:
        good = ParseBool(token, &value.b);
        break;
    case Kind::Name:
        break;
    }
    // Nothing is stored, so the field keeps its starting value, or that of an earlier good line
    // for the same keyword.
    if (!good) {
        if (keyword.fallback != nullptr)
            SURFACE_LOG("Bad value following %s declaration - \"%s\" - defaulting to %s\n", keyword.name, token,
                        keyword.fallback);
        return;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0 is
    // refused and 1 accepted.
    if (keyword.kind == Kind::UnitFloat && !(value.f > 0.0f && value.f <= 1.0f)) {
        SURFACE_LOG("Out of range value (%3.3f) following %s declaration - \"%s\" - defaulting to %s\n",
                    static_cast<double>(value.f), keyword.name, token, keyword.fallback);
        return;
    }
    keyword.store(s, value);
}

// The values a record has before its body is read.
void StartRecord(SurfaceType& s, const char* name)
{
    // Clears the whole slot first: a parse that stopped midway can have left values in it.
    s = SurfaceType();
    CopyName(s.mName, name);
    // Hashed from the cut name, so names alike in their first 31 characters share a hash.
    s.mNameHash = Hash(s.mName);
    s.mAudioEventHash = s.mNameHash;
    CopyName(s.mAudioEventName, name);
    s.mColour = 0xFFFFFFFFu;
    s.mViewerSurfaceHash = Hash("ROAD");
    s.mTransparency = 0.0f;
    s.bDrivable = true;
    s.bCollidable = true;
    s.fRestitution = 0.25f;
    s.fSpeed = 1.0f;
    s.fDriftSpeed = 1.0f;
    s.fGrip = 1.0f;
    s.fSecondPhaseGrip = -1.0f;
    s.mbApplySkidMark = true;
    s.mTrackMarkHash = SurfaceParticleParams::kHashLowerNone;
    s.mRumbleType = SurfaceParticleParams::kHashLowerNone;
}

// The body after "{", up to and including "}". False when the text ends
// first, a keyword's missing value included.
bool ParseSurfaceDefBody(Tokenizer& tokens, SurfaceType& s)
{
    for (;;) {
        const char* token = tokens.Next();
        if (token == nullptr)
            return false;
        if (std::strcmp(token, "}") == 0)
            return true;
        // Reading goes on in the same record. "A { g_speed 0.5 B { g_speed 0.8 }" gives one record
        // A with speed 0.8: B is skipped as an unknown word, and its body changes A.
        if (std::strcmp(token, "{") == 0) {
            SURFACE_LOG("Unexpected {. Have you missed a closing } from the prev surface? - \"%s\"\n", token);
            continue;
        }
        const Keyword* keyword = FindKeyword(token);
        // Only the unknown word itself is passed over; the value after it is looked up next as if
        // it were a keyword.
        if (keyword == nullptr)
            continue;
        const char* value = tokens.Next();
        if (value == nullptr)
            return false;
        ApplyKeyword(s, *keyword, value);
    }
}

// Why the text was refused, with the line it was refused at.
struct Refusal {
    char* text;
    uint32_t size;
};

void Refuse(const Refusal& refusal, const Tokenizer& tokens, const char* format, const char* name)
{
    if (refusal.text == nullptr)
        return;
    // The longest message comes to 81 characters with a 31-character name, so it fits. Each format
    // must hold one string conversion, for the name.
    char reason[96];
    std::snprintf(reason, sizeof reason, format, name);
    // When the text has run out, this is the line of its last token, which a null from Next leaves
    // in place.
    std::snprintf(refusal.text, refusal.size, "line %u: %s", tokens.Line(), reason);
}

bool ParseRecords(char* text, const Refusal& refusal)
{
    Tokenizer tokens(text);
    for (const char* name = tokens.Next(); name != nullptr; name = tokens.Next()) {
        // Tested only when another name turns up, so from an empty table a text of exactly 256
        // surfaces passes and the 257th is refused.
        if (g_numSurfaceTypes == kMaxSurfaceTypes) {
            SURFACE_LOG("Exceeded maximum number of surface types\n");
            Refuse(refusal, tokens, "\"%.31s\" is past the 256 surface types the table holds", name);
            return false;
        }
        // The slot is not counted until the body has closed, so a record cut short is neither in
        // the count nor in the tree.
        SurfaceType& s = g_surfaceTypes[g_numSurfaceTypes];
        StartRecord(s, name);
        const char* open = tokens.Next();
        if (open == nullptr || std::strcmp(open, "{") != 0) {
            SURFACE_LOG("Parse failed - Expected { but found %s\n", open != nullptr ? open : "NULL");
            Refuse(refusal, tokens,
                   open != nullptr ? "the surface \"%.31s\" has no { after its name"
                                   : "the text ends after the name \"%.31s\"",
                   s.mName);
            return false;
        }
        if (!ParseSurfaceDefBody(tokens, s)) {
            Refuse(refusal, tokens, "the text ends inside the surface \"%.31s\" (no closing })", s.mName);
            return false;
        }
        s.m_treeHook.Clear();
        g_surfaceTypesLookup.Insert(&s); // a repeated name keeps the earlier record in the tree
        // A repeated name still takes a slot: scans over the array meet both records,
        // LookupSurface the first alone.
        ++g_numSurfaceTypes;
    }
    return true;
}

} // namespace

bool ParseSurfaceDefinitionText(char* text, char* why, uint32_t whySize)
{
    SURFACE_LOG("Parsing surface definitions\n");
    if (text == nullptr) {
        SURFACE_LOG("Surface definitions \"%s\" could not be loaded: no surface types\n", kSurfaceDefinitionsFile);
        // The reason is left unwritten here, so a caller has to check the text for null before
        // reading it.
        return false;
    }
    // Records are added after those already counted, so a fresh start needs ResetSurfaceTypes
    // first. An empty text passes with none added.
    const bool parsed = ParseRecords(text, Refusal{why, whySize});
    if (!parsed)
        SURFACE_LOG("Parse failed\n");
    return parsed;
}
