/*
 * Lays out a table file in one growing byte vector: a header with worksheet offsets, then each
 * worksheet record followed by its column records, then the texts. Append reserves zeroed space
 * and returns its offset, and PutBE32 and PutName fill it in. All links are offsets from the start
 * of the file, each written once the record it refers to has been placed.
 */
#include "ExcelTableWriter.h"

#include <bit>
#include <cstring>

#include "foundation/VornHash.h"

namespace {

// Includes the terminating zero, hence the limit of 63 characters.
constexpr size_t kNameField = 64;

// Overwrites four bytes that must already exist, highest byte first.
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Rounds the size up to a multiple of 4, so 5 bytes take 8 and every record starts aligned.
// Callers keep the offset rather than a pointer, since a later resize may move the bytes.
size_t Append(std::vector<uint8_t>& out, size_t bytes)
{
    const size_t at = out.size();
    out.resize(at + (bytes + 3) / 4 * 4, 0);
    return at;
}

// Copies no terminator: the rest of the field is already zero from Append.
bool PutName(std::vector<uint8_t>& out, size_t at, const std::string& name, std::string* error)
{
    if (name.size() >= kNameField) {
        *error = "name longer than 63 characters: " + name;
        return false;
    }
    std::memcpy(out.data() + at, name.data(), name.size());
    return true;
}

} // namespace

const char* ExcelTypeName(ExcelCellSource::Type type)
{
    switch (type) {
    case ExcelCellSource::Type::Float:
        return "float";
    case ExcelCellSource::Type::String:
        return "string";
    case ExcelCellSource::Type::Int:
        return "int";
    case ExcelCellSource::Type::Uint:
        return "uint";
    }
    return "float";
}

// On failure `out` keeps the part written so far, so its contents count only when this returns
// true.
bool WriteExcelTable(const std::vector<ExcelWorksheetSource>& worksheets, std::vector<uint8_t>* out,
                     std::string* error)
{
    std::vector<uint8_t>& file = *out;
    file.clear();
    Append(file, 8 + 4 * worksheets.size());
    PutBE32(file, 4, static_cast<uint32_t>(worksheets.size()));
    // Texts go after every record.
    struct PendingText {
        size_t field;
        const std::string* text;
    };
    // Holds the value field to fill and a pointer into the caller's worksheets, which stay
    // unchanged during the call.
    std::vector<PendingText> texts;
    for (size_t w = 0; w < worksheets.size(); ++w) {
        const ExcelWorksheetSource& sheet = worksheets[w];
        // 72 bytes are the name hash (4), the name (64) and the column count (4); the column
        // offsets follow.
        const size_t s = Append(file, 72 + 4 * sheet.columns.size());
        PutBE32(file, 8 + 4 * w, static_cast<uint32_t>(s));
        PutBE32(file, s, Hash(sheet.name.c_str()));
        if (!PutName(file, s + 4, sheet.name, error))
            return false;
        PutBE32(file, s + 68, static_cast<uint32_t>(sheet.columns.size()));
        for (size_t c = 0; c < sheet.columns.size(); ++c) {
            const ExcelColumnSource& column = sheet.columns[c];
            // Again 72 bytes, here count, hash and name, then 12 per cell: row hash, type hash and
            // value. With one sheet, one column and one cell, the sheet is at 12, the column at 88
            // and its cell at 160.
            const size_t at = Append(file, 72 + 12 * column.cells.size());
            PutBE32(file, s + 72 + 4 * c, static_cast<uint32_t>(at));
            PutBE32(file, at, static_cast<uint32_t>(column.cells.size()));
            PutBE32(file, at + 4, Hash(column.name.c_str()));
            if (!PutName(file, at + 8, column.name, error))
                return false;
            for (size_t v = 0; v < column.cells.size(); ++v) {
                const ExcelCellSource& cell = column.cells[v];
                const size_t cellAt = at + 72 + 12 * v;
                PutBE32(file, cellAt, Hash(cell.row.c_str()));
                PutBE32(file, cellAt + 4, Hash(ExcelTypeName(cell.type)));
                switch (cell.type) {
                case ExcelCellSource::Type::Float:
                    PutBE32(file, cellAt + 8, std::bit_cast<uint32_t>(cell.f));
                    break;
                case ExcelCellSource::Type::Int:
                    PutBE32(file, cellAt + 8, static_cast<uint32_t>(cell.i));
                    break;
                case ExcelCellSource::Type::Uint:
                    PutBE32(file, cellAt + 8, cell.u);
                    break;
                case ExcelCellSource::Type::String:
                    // The value word stays zero until the loop below places the text.
                    texts.push_back({cellAt + 8, &cell.text});
                    break;
                }
            }
        }
    }
    for (const PendingText& t : texts) {
        // The extra byte is the terminator: "abc" takes 4 bytes, "abcd" takes 8. Equal texts are
        // stored once per cell.
        const size_t at = Append(file, t.text->size() + 1);
        std::memcpy(file.data() + at, t.text->data(), t.text->size());
        PutBE32(file, t.field, static_cast<uint32_t>(at));
    }
    return true;
}
