/*
 * Checks that tuning tables can be written, fixed up in place and read back by worksheet, column
 * and row. One group of tests builds tables from cells, then patches single words of a valid table
 * to see ExcelData refuse it. The other starts from CSV text, through ReadExcelCsv and the
 * CsvTable helper, and compares values and error messages. Text handed out by a table lies in the
 * buffer it was fixed up in, so that buffer has to outlive it.
 */
#include "resources/formats/ExcelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CsvTable.h"
#include "ExcelCsv.h"
#include "ExcelTableWriter.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"

namespace {

std::vector<uint8_t> Table(const std::vector<ExcelWorksheetSource>& sheets)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteExcelTable(sheets, &bytes, &error)) << error;
    return bytes;
}

// The tests lean on the order and the odd cells here: Racers is worksheet 0, Speed column 0 and
// Model column 1. Bob has two Speed cells, Model mixes text with an integer, and Flags holds an
// unsigned value above the signed range.
std::vector<ExcelWorksheetSource> Racers()
{
    return {
        {"Racers",
         {{"Speed", {Cell("Bob", 1.5f), Cell("Alice", 2.25f), Cell("Bob", 9.0f)}},
          {"Model", {Cell("Bob", "bob_kart"), Cell("Alice", 7)}},
          {"Flags", {CellU("Bob", 0x80000001u), Cell("Alice", -3)}}}},
        {"Tracks", {{"Laps", {Cell("Bay", 3)}}}},
    };
}

class ExcelDataTest : public ::testing::Test {
protected:
    // Fixes up a private copy of the bytes and returns the verdict, so the caller can still
    // compare its own stored form with m_buffer.
    bool Fix(const std::vector<uint8_t>& bytes)
    {
        m_buffer = bytes;
        // A fresh object drops what an earlier call left, so the worksheet count after a refusal
        // speaks for this buffer alone.
        m_table = ExcelData();
        m_table.m_pBuffer = reinterpret_cast<char*>(m_buffer.data());
        m_table.m_uBufferSize = static_cast<uint32_t>(m_buffer.size());
        return m_table.FixupData();
    }

    std::vector<uint8_t> m_buffer;
    ExcelData m_table;
};

TEST_F(ExcelDataTest, CellsAreFoundByWorksheetColumnAndRow)
{
    ASSERT_TRUE(Fix(Table(Racers())));
    EXPECT_EQ(m_table.GetNumWorksheets(), 2u);
    Worksheet* racers = m_table.GetWorksheet("Racers");
    ASSERT_NE(racers, nullptr);
    EXPECT_STREQ(racers->name, "Racers");
    // Names and their hashes are interchangeable as keys: the worksheet is found by hash here, the
    // column and row by name.
    EXPECT_EQ(m_table.GetWorksheet(Hash("Tracks"))->GetColumnByName("Laps")->GetInt("Bay", 0), 3);
    EXPECT_EQ(m_table.GetWorksheet("Cups"), nullptr);
    EXPECT_EQ(racers->GetColumnByName("Weight"), nullptr);

    Column* speed = racers->GetColumnByName(Hash("Speed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetFloat("Alice", 0.0f), 2.25f);
    EXPECT_EQ(speed->GetFloat("Bob", 0.0f), 1.5f); // the first of two cells of a row
    EXPECT_EQ(speed->GetFloat("Carol", -1.0f), -1.0f);

    Column* model = racers->GetColumnByName("Model");
    const char* text = model->GetString("Bob", "none");
    EXPECT_STREQ(text, "bob_kart");
    // The text points into the fixed-up buffer rather than to a copy, so it must not be used after
    // m_buffer changes.
    EXPECT_GE(reinterpret_cast<const uint8_t*>(text), m_buffer.data());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(text), m_buffer.data() + m_buffer.size());
    // Not a text cell: the default, not the integer taken for an address.
    EXPECT_STREQ(model->GetString("Alice", "none"), "none");
    EXPECT_STREQ(model->GetString("Carol", "none"), "none");

    Column* flags = racers->GetColumnByName("Flags");
    EXPECT_EQ(flags->GetUint("Bob", 0u), 0x80000001u);
    EXPECT_EQ(flags->GetUint(Hash("Bob"), 0u), 0x80000001u);
    EXPECT_EQ(flags->GetInt("Alice", 0), -3);
    // The cell's type is not checked for numbers: a float reads as its bits.
    EXPECT_EQ(speed->GetUint("Alice", 0u), 0x40100000u);

    // A number whatever its cell's kind; text and no cell give the default.
    EXPECT_EQ(speed->GetNumber("Alice", 0.0f), 2.25f);
    EXPECT_EQ(model->GetNumber("Alice", 0.0f), 7.0f);
    EXPECT_EQ(flags->GetNumber("Alice", 0.0f), -3.0f);
    // The cell's kind decides: read as signed, these bits would be -2147483647. The nearest float
    // is 2147483648, and the literal rounds to it as well, so the comparison is exact.
    EXPECT_EQ(flags->GetNumber("Bob", 0.0f), 2147483649.0f);
    EXPECT_EQ(model->GetNumber("Bob", -1.0f), -1.0f);
    EXPECT_EQ(model->GetNumber("Carol", -1.0f), -1.0f);
}

TEST_F(ExcelDataTest, AnEmptyWorkbookFixesUpToNoWorksheets)
{
    ASSERT_TRUE(Fix(Table({})));
    EXPECT_EQ(m_table.GetNumWorksheets(), 0u);
    EXPECT_EQ(m_table.GetWorksheet("Racers"), nullptr);
    ExcelData none;
    EXPECT_TRUE(none.FixupData());
    EXPECT_EQ(none.GetWorksheet("Racers"), nullptr);
}

TEST_F(ExcelDataTest, ASecondFixUpOfTheBufferIsRefused)
{
    ASSERT_TRUE(Fix(Table(Racers())));
    const std::vector<uint8_t> fixed = m_buffer;
    EXPECT_FALSE(m_table.FixupData());
    // A new object knows nothing of the first fix-up, so its refusal has to come from the contents
    // of the buffer.
    ExcelData other;
    other.m_pBuffer = reinterpret_cast<char*>(m_buffer.data());
    other.m_uBufferSize = static_cast<uint32_t>(m_buffer.size());
    EXPECT_FALSE(other.FixupData());
    EXPECT_EQ(m_buffer, fixed);
    EXPECT_EQ(m_table.GetWorksheet("Racers")->GetColumnByName("Speed")->GetFloat("Alice", 0.0f), 2.25f);
}

// Byte offsets behind the patches: the worksheet count is at 4 and worksheet offsets start at 8.
// In a worksheet the column count is at 68 and column offsets start at 72. A column begins with
// its cell count and has 12-byte cells from 72, each with its value 8 bytes in.
TEST_F(ExcelDataTest, MalformedTablesAreRefusedUntouched)
{
    const std::vector<uint8_t> valid = Table(Racers());
    const uint32_t sheet0 = LoadBE32(valid.data() + 8);
    const uint32_t column0 = LoadBE32(valid.data() + sheet0 + 72);
    auto with = [&valid](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = valid;
        StoreBE32(bytes.data() + at, value);
        return bytes;
    };
    // Find Bob's text cell in the Model column.
    const uint32_t model = LoadBE32(valid.data() + sheet0 + 72 + 4);
    // Some values would pass a check done in 32 bits: 0x40000000 worksheet offsets of 4 bytes wrap
    // to 0, and 0xFFFFFFF0 + 72 wraps to 0x38. 0x7FC00000 is a NaN and 0xFF800000 is minus
    // infinity.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"shorter than its header", std::vector<uint8_t>(valid.begin(), valid.begin() + 7)},
        {"worksheet count past the end", with(4, 0x40000000)},
        {"worksheet offset past the end", with(8, static_cast<uint32_t>(valid.size()))},
        {"unaligned worksheet offset", with(8, sheet0 + 2)},
        {"two worksheets in one place", with(12, sheet0)},
        {"column count past the end", with(sheet0 + 68, 0x01000000)},
        {"column offset past the end", with(sheet0 + 72, 0xFFFFFFF0u)},
        {"column over its worksheet", with(sheet0 + 72, sheet0)},
        {"cell count past the end", with(column0, 0x10000000)},
        {"text offset past the end", with(model + 72 + 8, static_cast<uint32_t>(valid.size()))},
        {"truncated mid-table", std::vector<uint8_t>(valid.begin(), valid.begin() + valid.size() / 2)},
        // Column 0 is "Speed": its cells are floats, the first Bob's.
        {"a float cell that is not a number", with(column0 + 72 + 8, 0x7FC00000u)},
        {"an infinite float cell", with(column0 + 72 + 12 + 8, 0xFF800000u)},
        {"text without its end", [&] {
             // Overwriting from the text to the end of the buffer leaves no terminating zero for a
             // reader to stop at.
             auto b = valid;
             const uint32_t text = LoadBE32(valid.data() + model + 72 + 8);
             std::fill(b.begin() + text, b.end(), 'x');
             return b;
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(Fix(bytes)) << name;
        // Checking has to finish before the first write, or a half-converted buffer would show up
        // here.
        EXPECT_EQ(m_buffer, bytes) << name;
        EXPECT_EQ(m_table.GetNumWorksheets(), 0u) << name;
    }
}

TEST(ExcelCsvTest, WorksheetSourcesBecomeTables)
{
    const std::string source = "# racers\n"
                               "name, Speed:float, Model:string, Laps:int, Mask:uint\n"
                               "Bob, 1.5, \"bob, the kart\", -2, 0x10\n"
                               "\n"
                               "Alice, 2e1, alice,, 7\r\n"
                               "Carol,,\"\"\n";
    // The worksheet and column pointers below depend on this object, so it has to stay in scope
    // until the last check.
    const CsvTable table({{"Racers", source}});
    Worksheet* racers = table.Data().GetWorksheet("Racers");
    ASSERT_NE(racers, nullptr);
    EXPECT_EQ(racers->GetColumnByName("Speed")->GetFloat("Alice", 0.0f), 20.0f);
    EXPECT_STREQ(racers->GetColumnByName("Model")->GetString("Bob", ""), "bob, the kart");
    // A quoted empty field is a cell with empty text, while an unquoted one makes no cell. Carol
    // has the first in Model and the second in Speed, where the default comes back.
    EXPECT_STREQ(racers->GetColumnByName("Model")->GetString("Carol", "none"), "");
    EXPECT_EQ(racers->GetColumnByName("Laps")->GetInt("Bob", 0), -2);
    EXPECT_EQ(racers->GetColumnByName("Laps")->GetInt("Alice", 99), 99); // left empty
    EXPECT_EQ(racers->GetColumnByName("Mask")->GetUint("Bob", 0u), 16u);
    EXPECT_EQ(racers->GetColumnByName("Speed")->GetFloat("Carol", -1.0f), -1.0f);
}

// A type after a row's name overrides the column types for that row; a row without one uses each
// column's own. A hash cell stores the hash of its text and is read with GetUint.
TEST(ExcelCsvTest, TypedRowsAndNameHashes)
{
    const std::string source = "name, blaze:string, sable:hash\n"
                               "HashName, blaze, sable\n"
                               "Unlocked:int, 1, -1\n"
                               "Platform:hash, All, Wii\n"
                               "Price:uint, 5, 0x10\n";
    const CsvTable table({{"Settings", source}});
    const Worksheet* settings = table.Data().GetWorksheet("Settings");
    ASSERT_NE(settings, nullptr);
    const Column* blaze = settings->GetColumnByName("blaze");
    const Column* sable = settings->GetColumnByName("sable");
    EXPECT_STREQ(blaze->GetString("HashName", ""), "blaze");
    EXPECT_EQ(sable->GetUint("HashName", 0u), Hash("sable")) << "the column's own type";
    EXPECT_EQ(blaze->GetInt("Unlocked", 0), 1);
    EXPECT_EQ(sable->GetInt("Unlocked", 0), -1) << "the row's type wins";
    EXPECT_EQ(blaze->GetUint("Platform", 0u), Hash("All"));
    EXPECT_EQ(sable->GetUint("Price", 0u), 16u);
    ExcelWorksheetSource sheet;
    std::string error;
    ASSERT_FALSE(ReadExcelCsv("S", "name,a:string\nUnlocked:int,yes\n", &sheet, &error));
    EXPECT_EQ(error, "line 2: \"yes\" is not a valid int");
}

TEST(ExcelCsvTest, MalformedSourcesNameTheirLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "no header"},
        {"name,Speed\n", "line 1: column \"Speed\" needs a type"},
        {"name,Speed:double\n", "line 1:"},
        {"name,Laps:int\nBob,2.5\n", "line 2: \"2.5\" is not a valid int"},
        {"name,Laps:int\nBob,3000000000\n", "line 2:"},
        {"name,Mask:uint\n#\nBob,-1\n", "line 3:"},
        {"name,Speed:float\nBob,fast\n", "line 2:"},
        {"name,Speed:float\nBob,1,2\n", "line 2: more cells than columns"},
        {"name,Model:string\nBob,\"open\n", "line 2: unbalanced quotes"},
        {"name,Model:string\n,x\n", "line 2: a row needs a name"},
    };
    for (const auto& [source, message] : cases) {
        ExcelWorksheetSource sheet;
        std::string error;
        EXPECT_FALSE(ReadExcelCsv("S", source, &sheet, &error)) << source;
        EXPECT_EQ(error.rfind(message, 0), 0u) << source << " -> " << error;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(WriteExcelTable({{std::string(64, 'n'), {}}}, &bytes, &error));
}

} // namespace
