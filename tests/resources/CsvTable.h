#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "resources/formats/ExcelData.h"

// A tuning table made from CSV worksheets ({name, text} each, as kartexcel
// reads them) and fixed up in game memory; the test fails on a bad source.
class CsvTable {
public:
    explicit CsvTable(const std::vector<std::pair<std::string, std::string>>& sheets)
    {
        std::vector<ExcelWorksheetSource> sources;
        for (const auto& [name, text] : sheets) {
            ExcelWorksheetSource sheet;
            std::string error;
            EXPECT_TRUE(ReadExcelCsv(name, text, &sheet, &error)) << name << ": " << error;
            sources.push_back(sheet);
        }
        std::string error;
        EXPECT_TRUE(WriteExcelTable(sources, &m_bytes, &error)) << error;
        m_data.m_pBuffer = reinterpret_cast<char*>(m_bytes.data());
        m_data.m_uBufferSize = static_cast<uint32_t>(m_bytes.size());
        EXPECT_TRUE(m_data.FixupData());
    }
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;

    const ExcelData& Data() const { return m_data; }

private:
    std::vector<uint8_t> m_bytes;
    ExcelData m_data;
};
