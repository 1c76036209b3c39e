#pragma once

#include <cstdint>

#include "foundation/VornHash.h"
#include "platform/ArenaPtr.h"

// Tuning tables exported from spreadsheets: one file per workbook, read in
// place by worksheet, column and row name hashes. Stored big-endian; offsets
// count from the start of the file.
//
//   file header  0 u32 (not read)  4 u32 W  8 u32 x W worksheet offsets
//   worksheet    0 hash_name  4 name[64]  68 num_columns C  72 u32 x C column offsets
//   column       0 num_values V  4 hash_name  8 name[64]  72 V cells of 12 bytes
//   cell         0 row-name hash  4 type hash ("float", "string", "int", "uint")  8 value
//                (IEEE single, signed, unsigned, or the offset of zero-terminated text)
//
// The fix-up checks the whole file first (records inside the file, apart,
// texts terminated, float cells finite numbers), then swaps every field to
// host order and turns each offset into the arena address of its target. Once
// fixed, the header's unread word holds the buffer's own arena address,
// which marks it: a second fix-up of the buffer is refused.

struct ExcelCellData {
    uint32_t name;  // row-name hash
    uint32_t type;  // type-name hash
    uint32_t value; // the float's bits, the integer, or the text's arena address
};
static_assert(sizeof(ExcelCellData) == 12);

// A column record of the fixed-up file, used in place; its cells follow it.
class Column {
public:
    uint32_t GetUint(uint32_t rowHash, uint32_t defaultValue) const;
    uint32_t GetUint(const char* row, uint32_t defaultValue) const;
    int32_t GetInt(const char* row, int32_t defaultValue) const;
    float GetFloat(uint32_t rowHash, float defaultValue) const;
    float GetFloat(const char* row, float defaultValue) const;
    // A number cell's value: a float as stored, an integer converted; the
    // default for text or no cell.
    float GetNumber(const char* row, float defaultValue) const;
    // The default also for a cell that is not a string.
    const char* GetString(uint32_t rowHash, const char* defaultValue) const;
    const char* GetString(const char* row, const char* defaultValue) const;

    const ExcelCellData* Cells() const { return reinterpret_cast<const ExcelCellData*>(this + 1); }

    uint32_t num_values;
    uint32_t hash_name;
    char name[64];

private:
    const ExcelCellData* FindCell(uint32_t rowHash) const;
};
static_assert(sizeof(Column) == 72);

// A worksheet record of the fixed-up file; its column addresses follow it.
class Worksheet {
public:
    Column* GetColumnByName(uint32_t nameHash) const;
    Column* GetColumnByName(const char* name) const;

    const ArenaPtr<Column>* Columns() const { return reinterpret_cast<const ArenaPtr<Column>*>(this + 1); }

    uint32_t hash_name;
    char name[64];
    uint32_t num_columns;
};
static_assert(sizeof(Worksheet) == 72);

class ExcelData {
public:
    // Checks and fixes up the buffer once. False, with a message and the
    // buffer untouched, when it is malformed or fixed up already; `why`
    // (when given) then says what was refused, naming a refused cell by its
    // worksheet and column. Nothing happens for a null buffer (true).
    bool FixupData(char* why = nullptr, uint32_t whySize = 0);

    Worksheet* GetWorksheet(uint32_t nameHash) const;
    Worksheet* GetWorksheet(const char* szName) const;
    uint32_t GetNumWorksheets() const { return m_iNumWorksheets; }

    char* m_pBuffer = nullptr;
    uint32_t m_uBufferSize = 0; // bytes of the loaded file
    uint32_t m_iNumWorksheets = 0;
    ArenaPtr<Worksheet>* m_ppWorksheets = nullptr;
    // The type hashes; the fix-up turns the value of each Hash_String cell
    // into an address. Column::GetString knows text cells by Hash("string").
    uint32_t Hash_Float = Hash("float");
    uint32_t Hash_String = Hash("string");
    uint32_t Hash_Int = Hash("int");
    uint32_t Hash_Uint = Hash("uint");

private:
    bool Check(const char** error, uint32_t* at, char* where, uint32_t whereSize) const;
    void Apply();
};
