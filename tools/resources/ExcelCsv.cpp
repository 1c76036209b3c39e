/*
 * Turns the CSV text of one worksheet into an ExcelWorksheetSource, the structure WriteExcelTable
 * takes. ReadExcelCsv cuts the text into lines, SplitRecord cuts a line into fields, SplitTyped
 * takes the type off a header or row name, and ParseValue converts each cell. The header line must
 * come before the rows, because the column types it gives decide how later cells are parsed. Cells
 * end up grouped by column, each carrying the name of its row.
 */
#include "ExcelCsv.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "foundation/VornHash.h"

namespace {

// Splits one CSV record: commas separate, double quotes enclose a field and
// "" inside them is one quote. Spaces around an unquoted field are dropped.
bool SplitRecord(const std::string& line, std::vector<std::string>* fields, std::vector<bool>* quoted)
{
    fields->clear();
    quoted->clear();
    size_t i = 0;
    // Each pass reads one field, and a comma always starts another, so "a," gives two fields, the
    // second empty.
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::string field;
        bool isQuoted = false;
        if (i < line.size() && line[i] == '"') {
            isQuoted = true;
            ++i;
            for (;;) {
                // The caller has already cut the text at newlines, so a quoted field must close on
                // its own line.
                if (i >= line.size())
                    return false;
                if (line[i] == '"') {
                    // A doubled quote has to be tested before the closing one: "a""b" in quotes
                    // reads as a"b instead of ending after the a.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
        } else {
            while (i < line.size() && line[i] != ',')
                field += line[i++];
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
                field.pop_back();
        }
        fields->push_back(field);
        quoted->push_back(isQuoted);
        if (i >= line.size())
            return true;
        // Only a quoted field can stop at something other than a comma, as in "a" b, which is
        // refused.
        if (line[i] != ',')
            return false;
        ++i;
    }
}

// The types a source may give a column or a row. "hash" is text stored as
// its name hash in a uint cell, for the columns the game reads as names.
enum class SourceType { Float, String, Int, Uint, Hash };

bool ParseType(const std::string& text, SourceType* type)
{
    static const std::pair<const char*, SourceType> kTypes[] = {
        {"float", SourceType::Float}, {"string", SourceType::String}, {"int", SourceType::Int},
        {"uint", SourceType::Uint},   {"hash", SourceType::Hash},
    };
    for (const auto& [name, t] : kTypes) {
        if (text == name) {
            *type = t;
            return true;
        }
    }
    return false;
}

// Splits "Name:type" into its name and type; false when there is no known
// type after the last colon.
bool SplitTyped(const std::string& text, std::string* name, SourceType* type)
{
    // Searching from the end lets a name hold colons itself: "a:b:int" is the name "a:b" with type
    // int.
    const size_t colon = text.rfind(':');
    // On failure the name is left as it was, which ReadExcelCsv relies on for rows without a type.
    if (colon == std::string::npos || !ParseType(text.substr(colon + 1), type))
        return false;
    *name = text.substr(0, colon);
    return true;
}

// Fills the type and the matching value member of the cell. The type is set before the text is
// converted, so the caller can name it in an error even when this returns false.
bool ParseValue(const std::string& text, SourceType type, ExcelCellSource* cell)
{
    using T = ExcelCellSource::Type;
    // Hash has no cell type of its own and must be handled before the lookup below, whose entries
    // follow the order of the first four SourceType values.
    if (type == SourceType::Hash) {
        cell->type = T::Uint;
        cell->u = Hash(text.c_str());
        return true;
    }
    static constexpr T kCellTypes[] = {T::Float, T::String, T::Int, T::Uint};
    cell->type = kCellTypes[static_cast<int>(type)];
    if (cell->type == T::String) {
        cell->text = text;
        return true;
    }
    // Without this test an empty text would pass as 0, since the conversion would stop at once on
    // the terminating zero. A quoted empty cell is therefore valid as string or hash but not as a
    // number.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    switch (cell->type) {
    case T::Float: {
        const float f = std::strtof(text.c_str(), &end);
        // strtof also accepts "inf" and "nan", which are refused here.
        if (!std::isfinite(f))
            return false;
        cell->f = f;
        break;
    }
    case T::Int: {
        // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8. The value is read in a wider
        // type so that the range can be tested before narrowing.
        const long long v = std::strtoll(text.c_str(), &end, 0);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return false;
        cell->i = static_cast<int32_t>(v);
        break;
    }
    case T::Uint: {
        // strtoull accepts a minus sign and negates in unsigned arithmetic, so
        // -18446744073709551615 would come out as 1 and pass the range test.
        if (text[0] == '-')
            return false;
        const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
        if (v > std::numeric_limits<uint32_t>::max())
            return false;
        cell->u = static_cast<uint32_t>(v);
        break;
    }
    case T::String:
        break;
    }
    // The whole text must have been used: "12abc" stops at the a and is refused.
    return errno == 0 && end != nullptr && *end == '\0';
}

} // namespace

bool ReadExcelCsv(const std::string& sheetName, const std::string& text, ExcelWorksheetSource* out,
                  std::string* error)
{
    *out = ExcelWorksheetSource{};
    out->name = sheetName;
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    // Runs parallel to out->columns, so field c of a row belongs to entry c - 1 of both.
    std::vector<SourceType> types; // of each column
    bool haveHeader = false;
    size_t lineNumber = 0;
    size_t start = 0;
    // With <= a text ending in a newline gives one more, empty line, which is skipped like any
    // blank one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment lines count too, so the number in an error matches the source text.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A row whose name starts with # has to be quoted, or it is skipped as a comment.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto fail = [&](const std::string& message) {
            *error = "line " + std::to_string(lineNumber) + ": " + message;
            return false;
        };
        if (!SplitRecord(line, &fields, &quoted))
            return fail("unbalanced quotes or text after a quoted field");
        if (!haveHeader) {
            haveHeader = true;
            // The header's first field stands above the row names and is ignored.
            for (size_t c = 1; c < fields.size(); ++c) {
                ExcelColumnSource column;
                SourceType type;
                if (!SplitTyped(fields[c], &column.name, &type))
                    return fail("column \"" + fields[c] + "\" needs a type: :float, :string, :int, :uint or :hash");
                out->columns.push_back(column);
                types.push_back(type);
            }
            continue;
        }
        // Fewer cells are fine: the row is then left out of the remaining columns.
        if (fields.size() > out->columns.size() + 1)
            return fail("more cells than columns");
        // A row typed in its first cell ("Unlocked:int") overrides the
        // column types: a column may then mix names, flags and text.
        std::string row = fields[0];
        SourceType rowType;
        // Without a known type the whole cell stays the row's name, colon included, and rowType is
        // unset, so it is read only when typedRow holds.
        const bool typedRow = SplitTyped(fields[0], &row, &rowType);
        if (row.empty())
            return fail("a row needs a name in its first cell");
        for (size_t c = 1; c < fields.size(); ++c) {
            ExcelColumnSource& column = out->columns[c - 1];
            // An empty, unquoted cell leaves the row out of the column.
            if (fields[c].empty() && !quoted[c])
                continue;
            ExcelCellSource cell;
            cell.row = row;
            const SourceType type = typedRow ? rowType : types[c - 1];
            if (!ParseValue(fields[c], type, &cell))
                return fail("\"" + fields[c] + "\" is not a valid " + ExcelTypeName(cell.type));
            column.cells.push_back(cell);
        }
    }
    if (!haveHeader) {
        *error = "no header line";
        return false;
    }
    return true;
}
