#include "online/NetLog.h"
#include "online/wfc/Wfc.h"

namespace {

// Library error codes by magnitude, exact values before ranges. A result of
// -1 picks by kind: the service's server-side errors have three messages.
struct ErrorRow {
    int32_t low, high;
    int32_t result;
};

constexpr int32_t kByKind = -1;

constexpr ErrorRow kErrorRows[] = {
    {20100, 20100, 6},      {20101, 20101, 2},      {20110, 20110, 3},      {29000, 29000, 4},
    {29001, 29001, 5},      {80430, 80430, 7},      {80431, 80431, 8},      {80432, 80432, 9},
    {20102, 20109, 1},      {20111, 20999, 1},      {23000, 23999, 2},      {50000, 59999, 6},
    {24000, 24999, kByKind}, {25000, 25999, kByKind}, {31000, 31999, kByKind}, {60000, 99999, kByKind},
};

// Kind 0, 1 and 2 of a server-side error.
constexpr int32_t kByKindResults[] = {11, 10, 12};

} // namespace

int32_t wfcTranslateError(int32_t code, int32_t kind)
{
    if (code >= 0)
        return code;
    const int64_t n = -static_cast<int64_t>(code);
    for (const ErrorRow& row : kErrorRows) {
        if (n < row.low || n > row.high)
            continue;
        if (row.result != kByKind)
            return row.result;
        if (kind >= 0 && kind < 3)
            return kByKindResults[kind];
        break;
    }
    net_printf("*** Can't determine error code? %d,%d\n", code, kind);
    return 0;
}
