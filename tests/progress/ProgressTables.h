#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "resources/ExcelData.h"

// A tuning table made from CSV worksheets ({name, text} each), fixed up in
// game memory, and put in place of one of the setup manager's tables while
// it lives.
class TestTable {
public:
    TestTable(ExcelData& slot, const std::vector<std::pair<std::string, std::string>>& sheets) : m_slot(slot)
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
        m_slot = ExcelData();
        m_slot.m_pBuffer = reinterpret_cast<char*>(m_bytes.data());
        m_slot.m_uBufferSize = static_cast<uint32_t>(m_bytes.size());
        EXPECT_TRUE(m_slot.FixupData());
    }
    ~TestTable() { m_slot = ExcelData(); }
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

private:
    ExcelData& m_slot;
    std::vector<uint8_t> m_bytes;
};
