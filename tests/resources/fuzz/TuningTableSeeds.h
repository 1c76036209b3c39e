#pragma once

// What the seed writers of tuning-table fuzz targets share: the worksheets
// read from CSV files and a table written out.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"

inline bool SaveTuningTable(const std::filesystem::path& path, const std::vector<ExcelWorksheetSource>& sheets)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteExcelTable(sheets, &bytes, &error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The worksheets of the CSV files argv[first..argc), each named after its
// file; false when one cannot be read.
inline bool ReadWorksheets(int argc, char** argv, int first, std::vector<ExcelWorksheetSource>* sheets)
{
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ExcelWorksheetSource sheet;
        std::string error;
        if (!ReadExcelCsv(std::filesystem::path(argv[i]).stem().string(), text, &sheet, &error))
            return false;
        sheets->push_back(sheet);
    }
    return true;
}
