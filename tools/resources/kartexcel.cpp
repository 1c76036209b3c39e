// Turns worksheet sources into a tuning table:
//   kartexcel OUT.dat SHEET.csv...
// Each CSV file is one worksheet, named by the file's name without its
// extension. TABLE_FORMAT.md describes the source.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"

// Reads each sheet argument whole, parses it with ReadExcelCsv and gathers the sheets in argument
// order, then has WriteExcelTable turn them into one table in memory. The output file is opened
// only after that, so a sheet that fails to read or convert leaves an existing OUT.dat as it was.
// The exit status is 2 for a bad command line and 1 for a failure reported on the way.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kartexcel OUT.dat SHEET.csv...\n");
        return 2;
    }
    std::vector<ExcelWorksheetSource> sheets;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kartexcel: cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        ExcelWorksheetSource sheet;
        std::string error;
        // The stem drops the folder and the last extension, so data/karts.csv becomes the
        // worksheet karts.
        if (!ReadExcelCsv(std::filesystem::path(argv[i]).stem().string(), text.str(), &sheet, &error)) {
            std::fprintf(stderr, "kartexcel: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        sheets.push_back(std::move(sheet));
    }
    std::vector<uint8_t> table;
    std::string error;
    if (!WriteExcelTable(sheets, &table, &error)) {
        std::fprintf(stderr, "kartexcel: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (!out) {
        std::fprintf(stderr, "kartexcel: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
