/*
 * Turns cells of the "RacerEffects" sheet into effects riding on a racer's vehicle or driver
 * model, and starts, stops and draws them as one group. Init comes first: Create lists the columns
 * to read, counts the matching cells and parses them again to fill an array of set-ups, from which
 * Init builds the effects. The effect array runs parallel to the set-up array and holds null where
 * no effect could be made, so the loops test each entry. Without a set-up NumEffects gives 0 and
 * those loops do nothing.
 */
#include "camera/effects/RacerEffectEvent.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "camera/effects/BKTEffect.h"
#include "foundation/DebugTTY.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// Compared with the hash of a cell's fourth field. A cell of another type finds no parent model in
// Init, so its effect is dropped.
constexpr uint32_t kEffectTypeVehicle = Hash("Effect_Type_Vehicle");
constexpr uint32_t kEffectTypeCharacter = Hash("Effect_Type_Character");

// Copies what fits of `text` into `out` of `size` (> 0) bytes, ended;
// returns the length of the whole text. Set-up builds a few thousand such
// strings, and the formatted print's machinery cost ten times a copy.
size_t CopyCut(char* out, size_t size, const char* text)
{
    const size_t length = std::strlen(text);
    // One byte is kept for the terminator: 40 characters into 32 bytes keep 31 and return 40,
    // which tells the caller that text was lost.
    const size_t kept = std::min(length, size - 1);
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    return length;
}

// Copies `text` into `out` of `size` bytes; longer text is cut with a
// message naming what it was.
void CopyEffectText(char* out, size_t size, const char* text, const char* what)
{
    // A length equal to the size is already a cut, since the terminator needs a byte: 32
    // characters do not fit 32 bytes.
    if (CopyCut(out, size, text) >= size)
        DebugTTYPrint(tty::kGraphics, "Racer effects: %s \"%s\" cut to %zu characters\n", what, text, size - 1);
}

// The columns a racer reads: "Common", its own, then "From" + each
// character in the race, once each.
struct RacerEffectColumns {
    char names[RacerEffectEventSetup::kMaxColumns][RacerEffectEventSetup::kColumnNameSize];
    uint32_t count = 0;

    void Add(const char* prefix, const char* name)
    {
        // Names beyond the limit are dropped without a message. Create adds "Common" and the
        // racer's own name first, so only "From" columns can be lost this way.
        if (count == RacerEffectEventSetup::kMaxColumns)
            return;
        char joined[RacerEffectEventSetup::kCellSize];
        // CopyCut returns the full length even after a cut, so it is limited to where the
        // terminator really stands. For "From" that is 4, and the name is written from joined + 4
        // over the terminator.
        const size_t head = std::min(CopyCut(joined, sizeof joined, prefix), sizeof joined - 1);
        CopyCut(joined + head, sizeof joined - head, name);
        char* slot = names[count];
        CopyEffectText(slot, RacerEffectEventSetup::kColumnNameSize, joined, "column name");
        // The new name is already in the slot at `count`, but belongs to the list only once
        // `count` goes up. A duplicate returns before that and the next Add overwrites it. The
        // names are compared after cutting, so two long names with the same first 31 characters
        // count as one column.
        for (uint32_t i = 0; i < count; ++i)
            if (std::strcmp(names[i], slot) == 0)
                return;
        ++count;
    }
};

// One effect cell cut into its fields: event | group | branch | type.
struct RacerEffectCell {
    // Holds the working copy that Parse cuts up in place. The entries of `fields` point into it,
    // so they are good only until the next Parse.
    char text[RacerEffectEventSetup::kCellSize];
    char debugName[RacerEffectEventSetup::kCellSize];
    const char* fields[4] = {};

    // False for an absent cell, "none", or a cell of another event or of
    // fewer than four fields (with a message).
    bool Parse(const char* source, uint32_t eventHash)
    {
        if (source == nullptr || std::strcmp(source, "none") == 0)
            return false;
        CopyEffectText(text, sizeof text, source, "cell");
        char* bar = std::strchr(text, '|');
        if (bar == nullptr)
            return false;
        *bar = '\0';
        // The event is checked before the fields are counted, so a malformed cell of another event
        // is passed over without a message.
        if (Hash(text) != eventHash)
            return false;
        // Must come before the loop below, which overwrites the remaining bars with terminators.
        // For "Boost|Flame|Pipe|Effect_Type_Vehicle" the debug name is
        // "Flame|Pipe|Effect_Type_Vehicle" and the fields are the four separate parts.
        CopyCut(debugName, sizeof debugName, bar + 1);
        fields[0] = text;
        char* at = bar + 1;
        for (int f = 1; f < 4; ++f) {
            fields[f] = at;
            // The last field runs to the end of the text, so a further bar would stay part of the
            // type.
            if (f == 3)
                break;
            char* next = std::strchr(at, '|');
            if (next == nullptr) {
                DebugTTYPrint(tty::kGraphics, "Racer effects: cell \"%s\" needs four fields\n", source);
                return false;
            }
            *next = '\0';
            at = next + 1;
        }
        return true;
    }
};

// Calls `f(column, cell)` for every cell of event `eventHash` in the listed
// columns, in order.
template <typename F>
void ForEachRacerEffectCell(const Worksheet& sheet, const RacerEffectColumns& columns, uint32_t eventHash, F&& f)
{
    char cellName[RacerEffectEventSetup::kParamNameSize] = "Effect";
    // The index of the terminator in "Effect", 6, where each number is written over the previous
    // one: k = 12 gives "Effect12".
    constexpr size_t kNumberAt = sizeof "Effect" - 1;
    RacerEffectCell cell;
    for (uint32_t c = 0; c < columns.count; ++c) {
        const Column* column = sheet.GetColumnByName(columns.names[c]);
        if (column == nullptr)
            continue;
        // The numbers start at 0 and num_values serves as their upper bound. A name without a
        // value gives the null default, which Parse turns away.
        for (uint32_t k = 0; k < column->num_values; ++k) {
            // "Effect<k>": a 32-bit number always fits the name.
            *std::to_chars(cellName + kNumberAt, std::end(cellName) - 1, k).ptr = '\0';
            if (cell.Parse(column->GetString(cellName, nullptr), eventHash))
                f(*column, cell);
        }
    }
}

} // namespace

// The caller owns the result; RacerEffectEvent deletes it in its destructor. A null racer gives
// null here, and Init relies on that before it reads the racer's members.
RacerEffectEventSetup* RacerEffectEventSetup::Create(uint32_t eventHash, Racer* racer)
{
    const Worksheet* sheet = SetupManager::GetEffectsParams().GetWorksheet("RacerEffects");
    if (sheet == nullptr || racer == nullptr)
        return nullptr;
    RacerEffectColumns columns;
    columns.Add("", "Common");
    const RacerSetup* own = racer->GetRacerSetup();
    columns.Add("", own != nullptr ? own->m_sName : "");
    RacerRaceServices& race = RacerRaceServices::Get();
    // The racer itself is not skipped, so its own "From" column is read too when it is among the
    // active racers.
    for (uint32_t r = 0; r < race.GetNumActiveRacers(); ++r) {
        const Racer* other = race.GetRacer(r);
        if (const RacerSetup* setup = other != nullptr ? other->GetRacerSetup() : nullptr; setup != nullptr)
            columns.Add("From", setup->m_sName);
    }

    uint32_t count = 0;
    // The first pass only counts, so that the array can be allocated at its exact size. The second
    // must see the same sheet, columns and event, or its index could run past the end.
    ForEachRacerEffectCell(*sheet, columns, eventHash, [&count](const Column&, const RacerEffectCell&) { ++count; });
    if (count == 0)
        return nullptr;
    auto* result = new RacerEffectEventSetup(count);
    ForEachRacerEffectCell(*sheet, columns, eventHash, [result](const Column& column, const RacerEffectCell& cell) {
        BKTEffectSetup& setup = result->m_aEffectSetups[result->m_uNumEffects++];
        // The forest is named once per column, so all effects from one column share it, while
        // group, branch and type come from the cell.
        setup.m_uEffectForestHash = Hash(column.GetString("Forest", ""));
        setup.SetDebugName(cell.debugName);
        setup.m_uEffectGroupHash = Hash(cell.fields[1]);
        setup.m_uParentBranchHash = Hash(cell.fields[2]);
        setup.m_uEffectType = Hash(cell.fields[3]);
    });
    return result;
}

RacerEffectEvent::~RacerEffectEvent()
{
    // The effects go first and the set-up last, because NumEffects reads its count from the
    // set-up.
    for (uint32_t i = 0; i < NumEffects(); ++i)
        delete m_apEffects[i];
    delete[] m_apEffects;
    delete m_pSetup;
}

// Meant to be called once per object: it overwrites m_pSetup and m_apEffects without freeing what
// they held.
bool RacerEffectEvent::Init(Racer* racer)
{
    m_fFlashTimeOut = 0.25f;
    m_pSetup = RacerEffectEventSetup::Create(m_uEffectEventHash, racer);
    m_pRacer = racer;
    if (m_pSetup == nullptr)
        return false;
    // The trailing parentheses set every entry to null, which marks the effects that are skipped
    // below.
    m_apEffects = new BKTEffect*[m_pSetup->m_uNumEffects]();
    RacerRenderComponent* render = racer->m_pRenderComponent;
    bool any = false;
    for (uint32_t i = 0; i < m_pSetup->m_uNumEffects; ++i) {
        const BKTEffectSetup& setup = m_pSetup->m_aEffectSetups[i];
        BKTDynamicObject* parent = nullptr;
        if (render != nullptr && setup.m_uEffectType == kEffectTypeVehicle)
            parent = render->GetVehicleModel();
        else if (render != nullptr && setup.m_uEffectType == kEffectTypeCharacter)
            parent = render->GetDriverModel();
        auto* effect = new BKTEffect;
        // An effect needs the model it rides on: without one it would stand
        // at the world's origin.
        if (parent == nullptr || !effect->Create(parent, &setup, true)) {
            effect->Cleanup(true);
            delete effect;
            continue;
        }
        effect->Enable();
        // Leaves the new effect hidden until Begin activates it. End passes false instead, to let
        // a shown effect finish.
        effect->Deactivate(true);
        // `render` cannot be null here, since a parent model was found through it.
        for (int o = 0; o < effect->m_iNumInstances; ++o)
            render->AddDynamicObject(RacerRenderComponent::kRacerEffect, effect->m_pInstances[o]);
        // The effect keeps the index of its set-up even when earlier ones failed. Closing the gaps
        // would shift the fixed groups of effects that the speed boost event finds by index.
        m_apEffects[i] = effect;
        any = true;
    }
    // Set even when no effect was created; only the return value tells the two cases apart.
    // InitArtistData comes last because an override may need m_pRacer and the number of effects.
    m_bEnabled = true;
    InitArtistData();
    return any;
}

void RacerEffectEvent::Begin(bool loop)
{
    if (!m_bEnabled)
        return;
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (BKTEffect* effect = m_apEffects[i])
            effect->Activate(false, loop);
}

void RacerEffectEvent::End()
{
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (BKTEffect* effect = m_apEffects[i])
            effect->Deactivate(false);
}

void RacerEffectEvent::Update()
{
    // Effects that have stopped are not updated, whereas PrepareForRendering and Render pass the
    // call on to every effect that exists.
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (BKTEffect* effect = m_apEffects[i]; effect != nullptr && effect->IsRunning())
            effect->Update();
}

void RacerEffectEvent::PrepareForRendering(const KoFloatInVec& t)
{
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (BKTEffect* effect = m_apEffects[i])
            effect->PrepareForRendering(t);
}

void RacerEffectEvent::Render()
{
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (BKTEffect* effect = m_apEffects[i])
            effect->Render();
}

bool RacerEffectEvent::HasActiveEffects() const
{
    for (uint32_t i = 0; i < NumEffects(); ++i)
        if (const BKTEffect* effect = m_apEffects[i]; effect != nullptr && effect->IsRunning())
            return true;
    return false;
}
