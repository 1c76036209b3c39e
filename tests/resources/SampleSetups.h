#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "SampleContent.h"
#include "TestDisc.h"
#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "VrnScriptPackageWriter.h"
#include "TestPaths.h"

// The sample disc's tuning tables and set-up scripts as the build makes
// them, for tests that run the setup manager on them. The test program
// links the resource and script tools.

// The table of content/tables/<table>: its CSV worksheets, sorted by name.
inline std::vector<uint8_t> SampleTable(const std::string& table)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(std::string(KART_CONTENT_DIR) + "/tables/" + table))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<ExcelWorksheetSource> sheets;
    for (const fs::path& file : files) {
        ExcelWorksheetSource sheet;
        std::string error;
        const std::string text = ReadContent("tables/" + table + "/" + file.filename().string());
        EXPECT_TRUE(ReadExcelCsv(file.stem().string(), text, &sheet, &error)) << file << ": " << error;
        sheets.push_back(sheet);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteExcelTable(sheets, &bytes, &error)) << error;
    return bytes;
}

// Every sample table on `disc`, as "Resource/<table>.dat".
inline void WriteSampleTables(TestDisc& disc)
{
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KART_CONTENT_DIR) + "/tables"))
        if (entry.is_directory())
            disc.Write("Resource/" + entry.path().filename().string() + ".dat",
                       SampleTable(entry.path().filename().string()));
}

// The set-up scripts of content/Scripts/SetupObjects, sorted.
inline std::vector<std::filesystem::path> SampleSetupScripts()
{
    std::vector<std::filesystem::path> sources;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KART_CONTENT_DIR) + "/Scripts/SetupObjects"))
        if (entry.path().extension() == ".vsc")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The set-up package: every set-up script compiled, assembled and named
// after its file.
inline std::vector<uint8_t> SampleSetupPackage()
{
    VrnScriptPackageWriter writer;
    writer.packageName = "SetupObjects";
    for (const auto& path : SampleSetupScripts()) {
        const std::string source = ReadContent("Scripts/SetupObjects/" + path.filename().string());
        const VrnScriptCompilation compiled = VrnScriptCompile(source, path.filename().string());
        EXPECT_TRUE(compiled.ok) << compiled.error;
        const VrnScriptAssembly assembled = VrnScriptAssemble(compiled.assembly);
        EXPECT_TRUE(assembled.ok) << assembled.error;
        writer.scripts.push_back({path.stem().string(), assembled.image});
    }
    return writer.Write();
}
