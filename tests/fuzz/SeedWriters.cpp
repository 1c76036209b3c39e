// The seed writers of one program: `<program> <writer> <folder> <arguments>`
// runs the writer named first as if it were started on its own (its main
// renamed <writer>_main by the build).
#include <cstdio>
#include <cstring>

#define KART_FUZZ_ENTRY(name) int name##_main(int argc, char** argv);
#include "FuzzEntries.inc"
#undef KART_FUZZ_ENTRY

namespace {

struct SeedWriter {
    const char* name;
    int (*main)(int, char**);
};

#define KART_FUZZ_ENTRY(name) {#name, name##_main},
const SeedWriter kWriters[] = {
#include "FuzzEntries.inc"
};
#undef KART_FUZZ_ENTRY

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const SeedWriter& writer : kWriters) {
            if (std::strcmp(writer.name, argv[1]) == 0)
                return writer.main(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s WRITER FOLDER [ARGUMENTS...], WRITER one of:", argv[0]);
    for (const SeedWriter& writer : kWriters)
        std::fprintf(stderr, " %s", writer.name);
    std::fprintf(stderr, "\n");
    return 2;
}
