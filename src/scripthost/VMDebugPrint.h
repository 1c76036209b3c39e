#pragma once

#include <cstddef>

#include "scripthost/core/NativeFunctionTable.h"

// The DebugPrint natives (group 3): each formats its text with the debug
// formatter, prints it through the calling VM's DebugPrint and queues it as
// on-screen debug text at the cell (and in the colour) it names, returning
// the int 0.
void InstallDebugPrintNatives();

namespace VM {

// The debug formatter over the arguments from `first` (the format) on:
// "%%" gives '%'; a conversion runs to its first lower-case letter and
// converts the next argument, always a text: 'd' and 'x' print its integer
// value, 'f' its float value, 's' the text. Conversions take only flags,
// and a width and a precision of at most three digits each; any other is
// reported and inserts nothing, its argument consumed all the same, as does
// a conversion with no argument left. A format that ends inside a
// conversion (a trailing '%') stops there. Conversions write straight into
// the output; output that does not fit is cut where the output ends and
// reported on the script channel. The output always ends with a NUL.
void FormatString(const VrnScriptVM_IndexFunctionArgs* args, int first, char* out, size_t size);

} // namespace VM
