/*
 * Turns a mission's list value into names separated by spaces in a fixed-size buffer. Expand
 * compares the value with the known tokens in turn: track and racer names come from setup sheets,
 * "GC_" lists from a mission sheet and gadget groups from the table here. A value that matches
 * none is taken as the list itself. The names all pass through one ListWriter, which keeps the
 * spacing and the size limit.
 */
#include "scripthost/natives/race/MissionListTokens.h"

#include <cstring>
#include <string_view>

#include "foundation/DebugTTY.h"
#include "resources/formats/ExcelData.h"
#include "resources/setup/SetupManager.h"

namespace MissionListTokens {

namespace {

struct FixedList {
    const char* token;
    const char* list;
};

constexpr FixedList kGadgetLists[] = {
    {"ALL_GADGETS", "Gadget_Bullit_Single Gadget_Bullit_3_Shot Gadget_Mine_Single Gadget_Mine_3_Shot "
                    "Gadget_Rainbow_Single Gadget_Dash_Single Gadget_Dash_3_Shot Gadget_Dash_Super Gadget_Shield "
                    "Gadget_Super_Horn_Single"},
    {"ALL_OFFENSIVE_GADGETS", "Gadget_Bullit_Single Gadget_Bullit_3_Shot Gadget_Super_Horn_Single"},
    {"ALL_DEFENSIVE_GADGETS", "Gadget_Mine_Single Gadget_Mine_3_Shot Gadget_Rainbow_Single Gadget_Shield"},
    {"ALL_SPEED_GADGETS", "Gadget_Dash_Single Gadget_Dash_3_Shot Gadget_Dash_Super"},
};

// Appends names separated by single spaces; a name that does not fit is
// dropped with the rest, once reported.
class ListWriter {
public:
    explicit ListWriter(char (&out)[kListSize]) : m_out(out) { m_out[0] = '\0'; }

    void Add(std::string_view name)
    {
        // After a cut even a shorter name that would fit is refused, so the result is always an
        // unbroken beginning of the full list.
        if (name.empty() || m_cut)
            return;
        const size_t need = name.size() + (m_length > 0 ? 1 : 0);
        // Equality counts as too long because the terminator needs a byte: with 10 characters
        // held, a name of 4 needs 5 more and fits only if 15 is below kListSize.
        if (m_length + need >= kListSize) {
            DebugTTYPrint(tty::kGame, "Mission list longer than %zu characters: cut before \"%.*s\"\n",
                          kListSize - 1, static_cast<int>(name.size()), name.data());
            m_cut = true;
            return;
        }
        if (m_length > 0)
            m_out[m_length++] = ' ';
        std::memcpy(m_out + m_length, name.data(), name.size());
        m_length += name.size();
        m_out[m_length] = '\0';
    }

    // Every space-separated name of `text`.
    void AddWords(const char* text)
    {
        std::string_view rest(text);
        // Doubled spaces yield an empty word, which Add ignores. The last word has no space after
        // it, so `rest` is emptied to end the loop.
        while (!rest.empty()) {
            const size_t end = rest.find(' ');
            Add(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }

    // The text of row `row` of every column of `sheet`.
    void AddColumns(const Worksheet* sheet, const char* row)
    {
        if (sheet == nullptr)
            return;
        for (uint32_t i = 0; i < sheet->num_columns; ++i)
            if (const char* name = sheet->Columns()[i]->GetString(row, nullptr))
                AddWords(name);
    }

private:
    char (&m_out)[kListSize];
    size_t m_length = 0;
    bool m_cut = false;
};

} // namespace

void Expand(const char* value, bool gadgets, char (&out)[kListSize])
{
    ListWriter list(out);
    const std::string_view token(value);
    if (token == "ALL_TRACKS") {
        const ExcelData& tracks = SetupManager::GetTrackParams();
        // The sheet order sets the list order; a missing sheet adds nothing.
        for (const char* sheet : {"Easy", "Medium", "Hard"})
            list.AddColumns(tracks.GetWorksheet(sheet), "Name");
        return;
    }
    if (token == "ALL_RACERS") {
        list.AddColumns(SetupManager::GetRacerParams().GetWorksheet("Settings"), "HashName");
        return;
    }
    if (token.starts_with("GC_")) {
        const Worksheet* sheet = SetupManager::GetMissionParams().GetWorksheet("ListTokens");
        // An unknown "GC_" token leaves the list empty instead of being copied as a name.
        if (const Column* column = sheet != nullptr ? sheet->GetColumnByName(value) : nullptr)
            list.AddWords(column->GetString("List", ""));
        return;
    }
    // Without `gadgets`, "ALL_GADGETS" is not expanded and falls through as a plain word.
    if (gadgets)
        for (const FixedList& fixed : kGadgetLists)
            if (token == fixed.token) {
                list.AddWords(fixed.list);
                return;
            }
    list.AddWords(value);
}

} // namespace MissionListTokens
