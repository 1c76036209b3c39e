/*
 * Checks the formatter behind the scripts' debug prints, then the natives that use it. Arguments
 * are built by hand: a format and its values, which are passed as texts even where a conversion
 * wants a number. Output on the script channel is captured and compared, and for the natives so
 * are the records queued for the screen.
 */
#include "scripthost/VMDebugPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "SetupTestArgs.h"
#include "engine/debug/KoDebugPrint.h"
#include "scripthost/core/ScriptVM.h"

namespace {

struct Case {
    const char* what;
    std::string format;
    std::vector<const char*> values;
    std::string printed;
    std::string reported; // on the script channel
};

// The debug formatter, as the DebugPrint natives use it, into 512 bytes.
TEST(DebugFormatter, ConvertsTextArgumentsAndKeepsItsOutputBounded)
{
    // The buffer of 512 bytes holds 511 characters and the closing zero, hence the lengths of 511.
    // The text 255 is read as a number under %x and printed as ff, and 99999999999 is held to the
    // largest 32-bit int.
    const Case cases[] = {
        {"a number", "%d laps", {"3"}, "3 laps", ""},
        {"flags, width and precision", "[%-4d|%x|%6.2f|%3s]", {"7", "255", "3.14159", "ab"}, "[7   |ff|  3.14| ab]", ""},
        {"a bad letter, its argument consumed", "%q and %s", {"a", "b"}, " and b", "Bad format character - q\n"},
        {"a percent sign", "100%% done", {}, "100% done", ""},
        {"a trailing percent sign", "50%", {"1"}, "50", ""},
        {"a conversion the format ends inside", "x%5.2", {"1"}, "x", ""},
        {"a width of four digits", "%1000d!", {"1"}, "!", "Bad format conversion - %1000d\n"},
        {"a width read from the arguments", "%*d!", {"3", "4"}, "!", "Bad format conversion - %*d\n"},
        {"no argument left", "%s|%s|%d", {"a"}, "a||", ""},
        {"an integer beyond 32 bits", "%d", {"99999999999"}, "2147483647", ""},
        {"a conversion longer than the output", "%600d", {"7"}, std::string(511, ' '), "String too long 7\n"},
        {"text longer than the output", std::string(600, 'a'), {}, std::string(511, 'a'), "String too long \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupTestArgs args;
        args.Text(c.format.c_str());
        for (const char* value : c.values)
            args.Text(value);
        char out[512];
        TTYCapture tty(tty::kScript);
        // The 0 is the position of the format among the arguments; the values follow it.
        VM::FormatString(args.Get(), 0, out, sizeof(out));
        EXPECT_EQ(tty.Take(), c.reported);
        EXPECT_EQ(std::string(out), c.printed);
    }
}

// The natives print the finished text on the script channel and queue it at
// its cell and colour as on-screen debug text, a '%' in it printed as it
// stands.
TEST(DebugPrintNatives, PrintOnTheScriptChannelAndOnScreen)
{
    InstallDebugPrintNatives();
    ScriptVM vm;
    SetupTestArgs plain;
    plain.Text("%d%% done").Text("7");
    SetupTestArgs placed;
    placed.Int(3).Int(4).Int(0x102030).Text("%s laps").Text("5%");
    KoDebugPrint::Clear();
    TTYCapture tty(tty::kScript);
    g_native_function_table_DebugPrint[0](&vm, plain.Get());
    g_native_function_table_DebugPrint[3](&vm, placed.Get());
    EXPECT_EQ(tty.Take(), "7% done5% laps");
    EXPECT_EQ(placed.Get()->result.m_type, SCVT_INT);
    EXPECT_EQ(placed.Get()->result.get<int>(), 0);

    const auto* first = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer);
    // Both texts are 7 characters long, so the two records have the same stride and the second
    // starts one stride in.
    ASSERT_EQ(KoDebugPrint::ms_BufferEnd, 2 * KoDebugPrint::RecordStride(7));
    EXPECT_STREQ(first->Text(), "7% done");
    EXPECT_EQ(first->x, 0.0f);
    EXPECT_EQ(first->y, 0.0f);
    EXPECT_EQ(first->fg.b, 255);
    const auto* second = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer +
                                                                             KoDebugPrint::RecordStride(7));
    EXPECT_STREQ(second->Text(), "5% laps");
    // Cell 3, 4 becomes a fraction of a grid of 80 columns and 59 rows.
    EXPECT_FLOAT_EQ(second->x, 3.0f / 80.0f);
    EXPECT_FLOAT_EQ(second->y, 4.0f / 59.0f);
    // The argument 0x102030 is split into red, green and blue bytes; the alpha of 255 is not part
    // of it.
    EXPECT_EQ((std::vector<int>{second->fg.r, second->fg.g, second->fg.b, second->fg.a}),
              (std::vector<int>{0x10, 0x20, 0x30, 255}));
    // The buffer is static, so it is emptied again for whatever runs next in this process.
    KoDebugPrint::Clear();
}

} // namespace
