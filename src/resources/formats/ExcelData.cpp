/*
 * Turns a stored big-endian workbook into structures usable in place, then answers lookups by name
 * hash. FixupData runs Check over the whole file first and lets Apply write only if that passes,
 * so Apply can follow offsets and counts without testing them again. Apply replaces offsets with
 * arena addresses and swaps the other words it uses, once each. Worksheet, column and cell lookups
 * then walk those tables linearly, so they need a successful FixupData before them.
 */
#include "resources/formats/ExcelData.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "resources/formats/WordMarks.h"

namespace {

// Word 0 receives the buffer's own arena address at fix-up and word 1 is the worksheet count; the
// table of worksheet offsets follows.
constexpr uint32_t kWorkbookHeaderSize = 8;
constexpr uint32_t kRecordSize = 72; // a worksheet or a column, without what follows
constexpr uint32_t kCellSize = sizeof(ExcelCellData);
// A cell's type word is the hash of its type's name, compared with these after the swap to host
// order.
constexpr uint32_t kStringType = Hash("string");
constexpr uint32_t kFloatType = Hash("float");
constexpr uint32_t kIntType = Hash("int");
constexpr uint32_t kUintType = Hash("uint");

uint32_t HostWord(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void StoreHost(char* p, uint32_t v) { std::memcpy(p, &v, sizeof(v)); }

void SwapWord(char* p) { StoreHost(p, LoadBE32(p)); }

} // namespace

// Reads the stored file only. Every record must lie in the buffer on a word
// boundary, and no two records may share a word (each is swapped once).
bool ExcelData::Check(const char** error, uint32_t* at, char* where, uint32_t whereSize) const
{
    // Every count is tested by dividing the space that remains, and every offset against the size
    // before it is subtracted, so no unsigned step can wrap. `at` is moved along to the table
    // entry or record being examined, and so gives the place of a failure.
    const char* buffer = m_pBuffer;
    const uint32_t size = m_uBufferSize;
    *at = 0;
    if (reinterpret_cast<uintptr_t>(buffer) % 4 != 0 || size < kWorkbookHeaderSize) {
        *error = "shorter than its header";
        return false;
    }
    // Apply stores the buffer's arena address in word 0, so finding it there means the words are
    // already in host order. A second pass would swap them back and treat addresses as offsets.
    if (HostWord(buffer) == ToArenaAddress(buffer)) {
        *error = "fixed up already";
        return false;
    }
    WordMarks marks;
    marks.Reset(size);
    const uint32_t worksheets = LoadBE32(buffer + 4);
    // With a 100-byte file, at most (100 - 8) / 4 = 23 worksheet offsets fit.
    if (worksheets > (size - kWorkbookHeaderSize) / 4) {
        *error = "worksheet count past the end";
        return false;
    }
    // The first claim on fresh marks has nothing to collide with, so its result is not tested; it
    // keeps later records off the header and the offset table.
    marks.Claim(0, kWorkbookHeaderSize + worksheets * 4);
    for (uint32_t w = 0; w < worksheets; ++w) {
        const uint32_t sheet = LoadBE32(buffer + kWorkbookHeaderSize + w * 4);
        *at = kWorkbookHeaderSize + w * 4;
        if (sheet % 4 != 0 || sheet > size || size - sheet < kRecordSize) {
            *error = "worksheet offset outside the file";
            return false;
        }
        const uint32_t columns = LoadBE32(buffer + sheet + 68);
        *at = sheet;
        if (columns > (size - sheet - kRecordSize) / 4) {
            *error = "column count past the end";
            return false;
        }
        // The claim covers the record and its column table together. It also refuses a worksheet
        // listed twice, whose words would otherwise be swapped twice.
        if (!marks.Claim(sheet, kRecordSize + columns * 4)) {
            *error = "worksheet overlaps another record";
            return false;
        }
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t column = LoadBE32(buffer + sheet + kRecordSize + c * 4);
            *at = sheet + kRecordSize + c * 4;
            if (column % 4 != 0 || column > size || size - column < kRecordSize) {
                *error = "column offset outside the file";
                return false;
            }
            const uint32_t values = LoadBE32(buffer + column);
            *at = column;
            if (values > (size - column - kRecordSize) / kCellSize) {
                *error = "cell count past the end";
                return false;
            }
            if (!marks.Claim(column, kRecordSize + values * kCellSize)) {
                *error = "column overlaps another record";
                return false;
            }
            for (uint32_t v = 0; v < values; ++v) {
                const char* cell = buffer + column + kRecordSize + v * kCellSize;
                *at = static_cast<uint32_t>(cell - buffer);
                // The type decides how the third word is read, and only float cells are tested for
                // NaN and infinity. The names printed below are limited to 64 characters, so an
                // unterminated name cannot run on past its field.
                if (LoadBE32(cell + 4) == kFloatType && !std::isfinite(LoadBEFloat(cell + 8))) {
                    *error = "a float cell is not a finite number";
                    // Names the cell as a person finds it in the table.
                    std::snprintf(where, whereSize, "worksheet \"%.64s\" column \"%.64s\" cell %u (row hash 0x%08X)",
                                  buffer + sheet + 4, buffer + column + 8, v, LoadBE32(cell));
                    return false;
                }
                if (LoadBE32(cell + 4) != Hash_String)
                    continue;
                // Text needs a zero byte before the end of the buffer. It is not claimed in the
                // marks, so several cells may share one string.
                const uint32_t text = LoadBE32(cell + 8);
                if (text >= size || std::memchr(buffer + text, 0, size - text) == nullptr) {
                    *error = "text outside the file";
                    return false;
                }
            }
        }
    }
    return true;
}

// Needs a file that Check has accepted. Each count or offset is read before its word is
// overwritten, since the stored form is lost afterwards.
void ExcelData::Apply()
{
    char* buffer = m_pBuffer;
    const uint32_t base = ToArenaAddress(buffer);
    const uint32_t worksheets = LoadBE32(buffer + 4);
    StoreHost(buffer, base);
    StoreHost(buffer + 4, worksheets);
    for (uint32_t w = 0; w < worksheets; ++w) {
        char* sheetEntry = buffer + kWorkbookHeaderSize + w * 4;
        // The entry still holds an offset here; the next line replaces it with an address, while
        // `sheet` keeps the location for the rest of the loop.
        char* sheet = buffer + LoadBE32(sheetEntry);
        StoreHost(sheetEntry, ToArenaAddress(sheet));
        SwapWord(sheet);      // hash_name
        SwapWord(sheet + 68); // num_columns
        const uint32_t columns = HostWord(sheet + 68);
        for (uint32_t c = 0; c < columns; ++c) {
            char* columnEntry = sheet + kRecordSize + c * 4;
            char* column = buffer + LoadBE32(columnEntry);
            StoreHost(columnEntry, ToArenaAddress(column));
            SwapWord(column);     // num_values
            SwapWord(column + 4); // hash_name
            const uint32_t values = HostWord(column);
            for (uint32_t v = 0; v < values; ++v) {
                char* cell = column + kRecordSize + v * kCellSize;
                SwapWord(cell);
                SwapWord(cell + 4);
                // The type must already be swapped for this comparison. A string's offset becomes
                // an address, so offset 0x200 turns into base + 0x200, while the value of any
                // other cell is only swapped.
                if (HostWord(cell + 4) == Hash_String)
                    StoreHost(cell + 8, base + LoadBE32(cell + 8));
                else
                    SwapWord(cell + 8);
            }
        }
    }
}

// A missing buffer counts as success and leaves the members untouched. When the check fails, the
// buffer is unchanged and `why`, if given, receives the reason.
bool ExcelData::FixupData(char* why, uint32_t whySize)
{
    if (m_pBuffer == nullptr)
        return true;
    const char* error = nullptr;
    uint32_t at = 0;
    // Large enough for the longest cell description: two 64-character names, a ten-digit index and
    // the fixed text come to 188 characters plus the terminator.
    char where[192] = "";
    if (!Check(&error, &at, where, sizeof where)) {
        DebugTTYPrint(tty::kSystem, "ExcelData: table refused: %s (offset %u)\n", error, at);
        // A description of the cell is preferred when Check wrote one; otherwise the byte offset
        // is given.
        if (why != nullptr && where[0] != '\0')
            std::snprintf(why, whySize, "%s: %s", where, error);
        else if (why != nullptr)
            std::snprintf(why, whySize, "%s (offset %u)", error, at);
        return false;
    }
    Apply();
    m_iNumWorksheets = HostWord(m_pBuffer + 4);
    m_ppWorksheets = reinterpret_cast<ArenaPtr<Worksheet>*>(m_pBuffer + kWorkbookHeaderSize);
    return true;
}

// Returns the first worksheet with this hash, or null when there is none.
Worksheet* ExcelData::GetWorksheet(uint32_t nameHash) const
{
    for (uint32_t i = 0; i < m_iNumWorksheets; ++i) {
        Worksheet* sheet = m_ppWorksheets[i].get();
        if (sheet->hash_name == nameHash)
            return sheet;
    }
    return nullptr;
}

Worksheet* ExcelData::GetWorksheet(const char* szName) const { return GetWorksheet(Hash(szName)); }

Column* Worksheet::GetColumnByName(uint32_t nameHash) const
{
    for (uint32_t i = 0; i < num_columns; ++i) {
        Column* column = Columns()[i].get();
        if (column->hash_name == nameHash)
            return column;
    }
    return nullptr;
}

Column* Worksheet::GetColumnByName(const char* name) const { return GetColumnByName(Hash(name)); }

// The row is matched by hash alone and the first match wins; null lets the getters below fall back
// to their default.
const ExcelCellData* Column::FindCell(uint32_t rowHash) const
{
    for (uint32_t i = 0; i < num_values; ++i) {
        if (Cells()[i].name == rowHash)
            return &Cells()[i];
    }
    return nullptr;
}

// Returns the cell's 32 bits whatever its type, so a float cell holding 1.0 gives 0x3F800000. The
// default is used only when the row is absent.
uint32_t Column::GetUint(uint32_t rowHash, uint32_t defaultValue) const
{
    const ExcelCellData* cell = FindCell(rowHash);
    return cell != nullptr ? cell->value : defaultValue;
}

uint32_t Column::GetUint(const char* row, uint32_t defaultValue) const { return GetUint(Hash(row), defaultValue); }

int32_t Column::GetInt(const char* row, int32_t defaultValue) const
{
    const ExcelCellData* cell = FindCell(Hash(row));
    return cell != nullptr ? static_cast<int32_t>(cell->value) : defaultValue;
}

// Reinterprets the bits without looking at the type, so an integer cell is not converted;
// GetNumber does that.
float Column::GetFloat(uint32_t rowHash, float defaultValue) const
{
    const ExcelCellData* cell = FindCell(rowHash);
    return cell != nullptr ? std::bit_cast<float>(cell->value) : defaultValue;
}

float Column::GetFloat(const char* row, float defaultValue) const { return GetFloat(Hash(row), defaultValue); }

float Column::GetNumber(const char* row, float defaultValue) const
{
    const ExcelCellData* cell = FindCell(Hash(row));
    if (cell == nullptr)
        return defaultValue;
    if (cell->type == kFloatType)
        return std::bit_cast<float>(cell->value);
    if (cell->type == kIntType)
        return static_cast<float>(static_cast<int32_t>(cell->value));
    if (cell->type == kUintType)
        return static_cast<float>(cell->value);
    return defaultValue;
}

// The type is tested because only a string cell's value is an address; a number must not be turned
// into a pointer. The result points into the workbook buffer and is valid only as long as that is.
const char* Column::GetString(uint32_t rowHash, const char* defaultValue) const
{
    const ExcelCellData* cell = FindCell(rowHash);
    if (cell == nullptr || cell->type != kStringType)
        return defaultValue;
    return static_cast<const char*>(FromArenaAddress(cell->value));
}

const char* Column::GetString(const char* row, const char* defaultValue) const
{
    return GetString(Hash(row), defaultValue);
}
