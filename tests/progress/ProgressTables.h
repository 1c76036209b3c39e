#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../resources/CsvTable.h"

// A table from CSV worksheets put in place of one of the setup manager's
// tables while it lives.
class TestTable {
public:
    TestTable(ExcelData& slot, const std::vector<std::pair<std::string, std::string>>& sheets)
        : m_slot(slot), m_table(sheets)
    {
        m_slot = m_table.Data();
    }
    ~TestTable() { m_slot = ExcelData(); }
    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

private:
    ExcelData& m_slot;
    CsvTable m_table;
};
