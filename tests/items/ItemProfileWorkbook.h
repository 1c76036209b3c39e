#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "resources/formats/ExcelData.h"

// An item profile workbook built from CSV sheets ({sheet name, CSV text}),
// fixed up in game memory as the set-up manager fixes up the loaded table.
class ItemProfileWorkbook {
public:
    using Sheets = std::vector<std::pair<std::string, std::string>>;

    explicit ItemProfileWorkbook(const Sheets& sheets)
    {
        std::vector<ExcelWorksheetSource> sources;
        for (const auto& [name, csv] : sheets) {
            ExcelWorksheetSource sheet;
            std::string error;
            EXPECT_TRUE(ReadExcelCsv(name, csv, &sheet, &error)) << name << ": " << error;
            sources.push_back(std::move(sheet));
        }
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(WriteExcelTable(sources, &bytes, &error)) << error;
        m_buffer = std::make_unique<char[]>(bytes.size());
        std::memcpy(m_buffer.get(), bytes.data(), bytes.size());
        m_data.m_pBuffer = m_buffer.get();
        m_data.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        EXPECT_TRUE(m_data.FixupData());
    }

    const ExcelData& Data() const { return m_data; }

private:
    std::unique_ptr<char[]> m_buffer;
    ExcelData m_data;
};
