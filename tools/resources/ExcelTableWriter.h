#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes tuning tables (see src/resources/formats/ExcelData.h for the layout).

struct ExcelCellSource {
    enum class Type { Float, String, Int, Uint };
    std::string row;
    Type type = Type::Float;
    float f = 0.0f;
    int32_t i = 0;
    uint32_t u = 0;
    std::string text;
};

// One cell of each type, for writers and tests that build tables in code.
inline ExcelCellSource Cell(const char* row, float f) { return {row, ExcelCellSource::Type::Float, f, 0, 0, ""}; }
inline ExcelCellSource Cell(const char* row, const char* text)
{
    return {row, ExcelCellSource::Type::String, 0.0f, 0, 0, text};
}
inline ExcelCellSource Cell(const char* row, int32_t i) { return {row, ExcelCellSource::Type::Int, 0.0f, i, 0, ""}; }
inline ExcelCellSource CellU(const char* row, uint32_t u) { return {row, ExcelCellSource::Type::Uint, 0.0f, 0, u, ""}; }

struct ExcelColumnSource {
    std::string name;
    std::vector<ExcelCellSource> cells;
};

struct ExcelWorksheetSource {
    std::string name;
    std::vector<ExcelColumnSource> columns;
};

// The type name of a cell as the table stores its hash: "float", "string",
// "int", "uint".
const char* ExcelTypeName(ExcelCellSource::Type type);

// The table file; false with `error` set when a worksheet or column name does
// not fit its 63 characters.
bool WriteExcelTable(const std::vector<ExcelWorksheetSource>& worksheets, std::vector<uint8_t>* out,
                     std::string* error);
