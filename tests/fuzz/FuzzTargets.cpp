// The fuzz targets of one program: it is started under a target's name (a
// link in bin/), and hands libFuzzer's calls to that target's renamed entry
// points. A target without an initializer or a mutator leaves it weak and
// unset.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define KART_FUZZ_ENTRY(name)                                                                      \
    extern "C" int name##_TestOneInput(const uint8_t* data, size_t size);                         \
    extern "C" [[gnu::weak]] int name##_Initialize(int* argc, char*** argv);                       \
    extern "C" [[gnu::weak]] size_t name##_CustomMutator(uint8_t* data, size_t size, size_t maxSize, \
                                                         unsigned seed);
#include "FuzzEntries.inc"
#undef KART_FUZZ_ENTRY

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct FuzzTarget {
    const char* name;
    int (*testOneInput)(const uint8_t*, size_t);
    int (*initialize)(int*, char***);
    size_t (*customMutator)(uint8_t*, size_t, size_t, unsigned);
};

#define KART_FUZZ_ENTRY(name) {#name, name##_TestOneInput, name##_Initialize, name##_CustomMutator},
const FuzzTarget kTargets[] = {
#include "FuzzEntries.inc"
};
#undef KART_FUZZ_ENTRY

const FuzzTarget* s_target = nullptr;

const FuzzTarget* Find(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    for (const FuzzTarget& target : kTargets) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    s_target = Find((*argv)[0]);
    if (s_target == nullptr) {
        std::fprintf(stderr, "%s: start this program under a fuzz target's name:", (*argv)[0]);
        for (const FuzzTarget& target : kTargets)
            std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
#ifndef KART_FUZZ_MUTATING
    if (s_target->customMutator != nullptr) {
        std::fprintf(stderr, "%s has a mutator of its own: declare it MUTATOR\n", s_target->name);
        std::exit(2);
    }
#endif
    return s_target->initialize != nullptr ? s_target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return s_target->testOneInput(data, size);
}

#ifdef KART_FUZZ_MUTATING
// Only in the programs of the targets that mutate their inputs themselves:
// libFuzzer stops growing the inputs gradually in a program that defines a
// mutator, which the other targets rely on.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return s_target->customMutator != nullptr ? s_target->customMutator(data, size, maxSize, seed)
                                              : LLVMFuzzerMutate(data, size, maxSize);
}
#endif
