#include "scripthost/VMDebugPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "SetupTestArgs.h"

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
    const Case cases[] = {
        {"a number", "%d laps", {"3"}, "3 laps", ""},
        {"flags, width and precision", "[%-4d|%x|%6.2f|%3s]", {"7", "255", "3.14159", "ab"}, "[7   |ff|  3.14| ab]", ""},
        {"a bad letter, its argument consumed", "%q and %s", {"a", "b"}, " and b", "Bad format character - q\n"},
        {"a percent sign", "100%% done", {}, "100% done", ""},
        {"a trailing percent sign", "50%", {"1"}, "50", ""},
        {"a conversion the format ends inside", "x%5.2", {"1"}, "x", ""},
        {"a width of four digits", "%1000d!", {"1"}, "!", "Bad format specification - %1000d\n"},
        {"a width read from the arguments", "%*d!", {"3", "4"}, "!", "Bad format specification - %*d\n"},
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
        VM::FormatString(args.Get(), 0, out, sizeof(out));
        EXPECT_EQ(tty.Take(), c.reported);
        EXPECT_EQ(std::string(out), c.printed);
    }
}

} // namespace
