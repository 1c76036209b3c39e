# Compiler settings shared by every target.
#
# Numbers must behave the same on every x86-64 machine (online races run in
# lock-step), so nothing here may let the compiler pick instructions by host
# or reassociate floating point.

# The release build of the game program (scripts/build.sh --release) is
# built twice in one folder: instrumented (KART_PROFILE=generate), then, once
# training runs have left their counts beside the objects, optimised with
# them and again, as a whole, at the link (use). A local function's counts
# are found by its source path as its unity batch names it, which holds the
# build folder: so the two stages cannot use two folders.
set(KART_PROFILE "" CACHE STRING "Profile-guided stage of a release build: generate, use, or empty for none")
if(NOT KART_PROFILE STREQUAL "" AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "KART_PROFILE takes GCC's options: the release build is GCC's")
endif()
# What each allocation records (foundation/memory/debug/MemoryLibDebug.h): 1,
# its debug record; 2, also its call stack, which costs a stack walk per
# allocation. Debug builds (the sanitizer build among them) capture call
# stacks; -DKART_MEM_DEBUG_LEVEL chooses for any build.
if(NOT DEFINED KART_MEM_DEBUG_LEVEL)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(KART_MEM_DEBUG_LEVEL 2)
  else()
    set(KART_MEM_DEBUG_LEVEL 1)
  endif()
endif()
# The walk follows frame pointers. The release build, which records no call
# stacks, has the register back: about 1 % fewer instructions in the main job.
set(kart_frame_pointers -fno-omit-frame-pointer)
if(NOT KART_PROFILE STREQUAL "" AND KART_MEM_DEBUG_LEVEL LESS 2)
  set(kart_frame_pointers "")
endif()

add_library(kart_flags INTERFACE)
target_compile_options(kart_flags INTERFACE
  -Wall -Wextra -Werror
  -ffp-contract=off   # a fused multiply-add only where the code says std::fma
  -fwrapv             # signed overflow wraps, as on the console
  -funsigned-char     # the console's char was unsigned
  ${kart_frame_pointers}
)
target_include_directories(kart_flags INTERFACE ${PROJECT_SOURCE_DIR}/src)

# Plain new is served by the game heaps, whose small blocks are 8-aligned:
# the compilers are told so, so that they neither assume more of a plain new
# nor use it for a type that needs more (those go through aligned new).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(kart_flags INTERFACE -fnew-alignment=8)
else()
  target_compile_options(kart_flags INTERFACE -faligned-new=8)
endif()

if(NOT KART_PROFILE STREQUAL "")
  # -O3's further inlining, unrolling and vectorising, guided by the counts
  # to the code that runs, take about a tenth more off the main job than -O2
  # with the same counts. Both stages and the link compile alike, or the
  # counts would not fit the code.
  target_compile_options(kart_flags INTERFACE -O3)
  target_link_options(kart_flags INTERFACE -O3)
  # Loaded at a fixed address, the program reaches its statics without
  # the indirections a position-independent one needs: about 2 % less
  # processor time for the main job.
  target_compile_options(kart_flags INTERFACE -fno-pie)
  target_link_options(kart_flags INTERFACE -no-pie)
  # The warnings that follow values through inlined code (bounds, sizes,
  # unset values) depend on what the counts and the link inline, and they
  # change whenever the code or the training does: the tests' builds hold
  # the code to them, here they are shown and do not stop the build.
  set(kart_flow_warnings -Wno-error=array-bounds -Wno-error=stringop-overread -Wno-error=stringop-overflow
      -Wno-error=maybe-uninitialized -Wno-error=restrict -Wno-error=free-nonheap-object)
  target_compile_options(kart_flags INTERFACE ${kart_flow_warnings})
  target_link_options(kart_flags INTERFACE ${kart_flow_warnings})
endif()
if(KART_PROFILE STREQUAL "generate")
  # Atomic counters: threads beside the game's count too. (The compiler
  # cache takes no compile with this option or with -fprofile-partial-training
  # below: a release build compiles the program twice, every time.)
  target_compile_options(kart_flags INTERFACE -fprofile-generate -fprofile-update=prefer-atomic)
  target_link_options(kart_flags INTERFACE -fprofile-generate)
elseif(KART_PROFILE STREQUAL "use")
  # Code the training never ran is optimised as usual rather than for size;
  # the build-time tools, whose counts the training run does not keep, have
  # none.
  target_compile_options(kart_flags INTERFACE -fprofile-use -fprofile-partial-training -Wno-missing-profile -flto=auto)
  # The link compiles the program again, and warns again.
  target_link_options(kart_flags INTERFACE -flto=auto -Wall -Wextra -Werror ${kart_flow_warnings})
  # The archives' symbol tables must list what the link-time objects define.
  set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
elseif(NOT KART_PROFILE STREQUAL "")
  message(FATAL_ERROR "KART_PROFILE is generate, use or empty, not \"${KART_PROFILE}\"")
endif()

# The coverage build (scripts/build.sh --coverage, scripts/coverage.sh):
# GCC's line and function counts, unoptimised so that each line and
# function of the source is one the counts can name; NDEBUG as in the
# regular build, so that it runs the same code.
option(KART_COVERAGE "Build with GCC's coverage counts at -O0" OFF)
if(KART_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "KART_COVERAGE takes GCC's options: the coverage build is GCC's")
  endif()
  target_compile_options(kart_flags INTERFACE -O0 --coverage)
  target_link_options(kart_flags INTERFACE --coverage)
endif()

# Every program links with lld, under either compiler: it links the test
# programs several times faster than the default linker and needs no
# particular order of the static libraries. lld cannot run GCC's link-time
# optimisation, which the BFD linker does through GCC's plugin.
if(KART_PROFILE STREQUAL "use")
  add_link_options(-fuse-ld=bfd)
else()
  add_link_options(-fuse-ld=lld)
endif()

# Thin static libraries: an archive names its objects instead of holding a
# copy of them, which every build of a library wrote again. The archiver
# (GNU's or LLVM's) writes the symbol index as it goes: no ranlib after it,
# which read every object of the library again.
foreach(language C CXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qc --thin <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> q --thin <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_FINISH "")
endforeach()

# Debug information, in the build types that carry it: line tables only by
# default, which is what failure, sanitizer and profiler stack traces need;
# full debug information was a sixth of the main build's compile time and a
# quarter of the sanitizer build's.
set(KART_DEBUG_INFO "-g1" CACHE STRING "Debug information in Debug and RelWithDebInfo builds (-g for full)")
target_compile_options(kart_flags INTERFACE $<$<CONFIG:Debug,RelWithDebInfo>:${KART_DEBUG_INFO}>)

if(KART_SANITIZE)
  target_compile_options(kart_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # Position-dependent programs: a position-independent one is relocated at
  # every start, and the instrumentation's tables of addresses made that more
  # than half a million relocations in a test program, written into the
  # program by every link and applied, page by page, by every process.
  target_link_options(kart_flags INTERFACE -fsanitize=address,undefined -no-pie)
  # The memory code asks GCC's macro whether AddressSanitizer is on (to poison
  # the game heaps and show them to the leak checker); clang 14 has no such
  # macro, so it is defined here as GCC defines it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_definitions(kart_flags INTERFACE __SANITIZE_ADDRESS__=1)
  endif()
endif()

# The sanitizer builds (clang): the game code and the content writers at -O2,
# which runs the sanitized game a tenth faster than -O1 for the same compile
# time and libFuzzer more than twice the inputs a second of -O0; the test
# code (marked by kart_test_flags) keeps its own optimisation
# (cmake/KartTest.cmake) and, in the fuzzing build, is not instrumented,
# which would more than double its compile time for nothing the tests need.
# The object-size check puts a check and a handler call on every member
# access before the inliner runs, so that it judges even a vector's += too
# dear to inline: 910 calls of it stayed calls, and such one-line maths were
# an eighth of a sanitized race. A higher threshold inlines them again; each
# check still stands, in the caller.
# Fuzzing reports coverage to libFuzzer, a counter and a call for every
# branch and comparison, which took a third of a sanitized race's processor
# time: so the sanitizer tests run a build of their own without it
# (scripts/build.sh --sanitize, build-sanitize/) and the fuzz targets
# another (--fuzz, build-fuzz/).
if(KART_SANITIZE)
  target_compile_options(kart_flags INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KART_TEST_CODE>>>:-O2;SHELL:-mllvm -inline-threshold=600>")
endif()
if(KART_FUZZ)
  target_compile_options(kart_flags INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KART_TEST_CODE>>>:-fsanitize=fuzzer-no-link>")
endif()

# Constant evaluation nearly as deep as GCC allows (clang's own limit is
# thousands of times lower): the native function table finds its rows by name
# at compile time, and the native groups check every row name they install
# against it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(kart_flags INTERFACE -fconstexpr-steps=1000000000)
endif()

# GCC takes every file of a unity batch but the first for a header, and warns
# of header types that use a file's anonymous namespace.
if(KART_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kart_flags INTERFACE -Wno-subobject-linkage)
endif()

# Game code is built as designed: no exceptions, no run-time type information.
add_library(kart_game_flags INTERFACE)
target_link_libraries(kart_game_flags INTERFACE kart_flags)
target_compile_options(kart_game_flags INTERFACE -fno-exceptions -fno-rtti)
