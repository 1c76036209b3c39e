// Prints the name identifier of each argument, one per line:
//   vornhash None cmdline_seed
//   0xd3f77803 None
//   0x55e7df7e cmdline_seed
#include <cstdio>

#include "foundation/VornHash.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vornhash NAME...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        std::printf("0x%08x %s\n", Hash(argv[i]), argv[i]);
    return 0;
}
