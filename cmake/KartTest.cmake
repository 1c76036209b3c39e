# kart_add_test_program(<name> SOURCES ... LIBS ... [LAUNCHER ...] [SPLIT SUITE...] [WHOLE SUITE...])
# One GoogleTest program per subsystem, one ctest test per program: the whole
# program runs in one process, and a failure's output names its test cases.
# SPLIT names suites whose cases each run as a ctest test of their own,
# <name>.<suite>.<case>, and the rest of the program as <name>: cases that
# run the whole game for minutes would otherwise keep one core busy while
# the others idle. WHOLE names suites that run as one ctest test each,
# <name>.<suite>: their cases share the game runs the suite makes once, or
# the suite runs apart from the program (a label of its own).
#
# Every test program allocates through the game heaps, as the game does:
# global new and delete go to the main heap (kart_global_new), and a check at
# start-up (kart_test_heap_check) stops the run when they do not.
#
# Build time: GoogleTest's header and the standard headers the tests share are
# precompiled once, in kart_test_heap_check, and reused by every program
# (parsing them was about a third of a test file's compile time), except under
# clang with the compiler cache: clang writes the build folder's absolute path
# into a precompiled header, so every test file compiled with one would miss
# the cache in any other clone; there the same headers are included into each
# file instead, and a second clone's test files come from the cache. The test
# files are optimised lightly (KART_TEST_OPTIMIZE: GCC's -Og, clang's -O1):
# the tests spend most of their time in the libraries under test, which keep
# the build type's optimisation, while -O2 nearly doubled a test file's
# compile time. Clang's -O0 inlines nothing, not even the library templates
# the tests' own loops lean on (a file read through stream iterators, a
# picture's pixels through a vector's []): sanitized, those loops were half
# the processor time of the whole-game test program's own cases.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(kart_test_optimize_default "-Og")
else()
  set(kart_test_optimize_default "-O1")
endif()
set(KART_TEST_OPTIMIZE "${kart_test_optimize_default}" CACHE STRING "Optimisation of the test programs' own files")

# Where the tests find the project's folders and the build's programs:
# tests/TestPaths.h (KART_SOURCE_DIR, KART_CONTENT_DIR, KART_SAMPLE_DISC,
# KART_MOVIE_WORK, KART_PROGRAM, KART_VRNRUN, KART_VRNASM, KART_VRNDBG), answered by one small file this build writes. A test program
# never takes a path on its compile command (target_compile_definitions): that
# would make its files compile differently in every clone and miss the
# compiler cache.
# The movies' frames stay beside the disc they were made for: a build that
# takes another's disc (KART_DISC_FROM) reads that build's.
if(KART_DISC_FROM)
  set(kart_movie_work ${KART_DISC_FROM}/MovieContent)
else()
  set(kart_movie_work ${CMAKE_BINARY_DIR}/MovieContent)
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/TestPaths.cpp CONTENT "#include \"TestPaths.h\"

namespace kart_test {

const char* SourceDir() { return \"${PROJECT_SOURCE_DIR}\"; }
const char* ContentDir() { return \"${PROJECT_SOURCE_DIR}/content\"; }
const char* SampleDisc() { return \"${CMAKE_BINARY_DIR}/disc\"; }
const char* MovieWork() { return \"${kart_movie_work}\"; }
const char* GameProgram() { return \"$<TARGET_FILE:kart>\"; }
const char* VrnrunProgram() { return \"$<TARGET_FILE:vrnrun>\"; }
const char* VrnasmProgram() { return \"$<TARGET_FILE:vrnasm>\"; }
const char* VrndbgProgram() { return \"$<TARGET_FILE:vrndbg>\"; }

} // namespace kart_test
")
add_library(kart_test_paths STATIC ${CMAKE_BINARY_DIR}/TestPaths.cpp)
target_include_directories(kart_test_paths PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kart_test_paths PRIVATE kart_flags)

add_library(kart_test_flags INTERFACE)
# The same flags for every test file, so that they can share one precompiled
# header: game flags (no exceptions, no RTTI) and GoogleTest's definitions.
target_link_libraries(kart_test_flags INTERFACE kart_game_flags GTest::gtest kart_test_paths)
target_compile_options(kart_test_flags INTERFACE ${KART_TEST_OPTIMIZE})
# Whatever links these flags is test code: kart_flags leaves the fuzzers'
# coverage and optimisation out of it (cmake/KartFlags.cmake).
set_target_properties(kart_test_flags PROPERTIES INTERFACE_KART_TEST_CODE ON COMPATIBLE_INTERFACE_BOOL KART_TEST_CODE)
# With the standard headers precompiled, GCC 12 no longer hides its known false
# positives on std::string's inlined copies (a copy past the inline buffer that
# cannot happen); the libraries under test keep these warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kart_test_flags INTERFACE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                         -Wno-restrict)
endif()

add_library(kart_test_heap_check OBJECT ${PROJECT_SOURCE_DIR}/tests/foundation/memory/GameHeapCheck.cpp)
target_link_libraries(kart_test_heap_check PRIVATE kart_test_flags kart_memory)
# Marked on the target itself: CMake does not pass the marker on to an object
# library from what it links.
set_target_properties(kart_test_heap_check PROPERTIES KART_TEST_CODE ON)
set(kart_test_headers gtest/gtest.h algorithm cmath cstdint cstring functional limits memory string utility vector)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_LAUNCHER)
  set(kart_test_pch OFF)
  list(TRANSFORM kart_test_headers PREPEND "SHELL:-include ")
  target_compile_options(kart_test_flags INTERFACE ${kart_test_headers})
else()
  set(kart_test_pch ON)
  list(TRANSFORM kart_test_headers PREPEND "<")
  list(TRANSFORM kart_test_headers APPEND ">")
  target_precompile_headers(kart_test_heap_check PRIVATE ${kart_test_headers})
endif()

# The ctest entries that run longest, longest first: ctest starts them first
# (a fresh build has no timings of its own), so that the short ones fill the
# other cores meanwhile instead of one long entry running alone at the end.
# An entry is a program, a program's WHOLE suite (<name>.<suite>) or one of
# its SPLIT cases (<name>.<suite>.<case>); a program alone stands for the
# rest of it. The online races are ordered beside their tests
# (tests/online), and test.sh runs them in a ctest of their own.
# Entries are ranked by their processor time under the sanitizers, where the
# whole-game entries are the run's critical path (docs/PERFORMANCE.md); the
# two programs that mostly wait (on their services' time-outs and restarts,
# on consoles that keep real time) come among them, or they ran last, alone,
# with the cores idle.
set(kart_long_tests app_tests.SampleMissions app_tests kart_status_tests
    app_tests.KartRace.EverySpecialMoveKindPlaysForItsRacer
    app_tests.KartRace.TheRaceAndThePodiumAreSeenThroughTheirCameras kart_modes_tests
    app_tests.KartRace.EachControllerSteersRacerZeroWithItsOwnStickOrTilt kart_run_tests kartd_tests audio_tests
    app_tests.KartRace.TheWeaponSelectsCutSceneIsFilmedFromAboveTheRoad online_leaderboard_restart online_tests
    online_match memory_tests app_tests.KartRace.SplitScreenKartsKeepTheirPaint specialmoves_tests
    app_tests.KartRace.TheMainJobRacesEightComputerRacersThreeLapsAndPrintsTheResults
    app_tests.KartRace.TheRacersSoundListsLoadAndTheirClipsAndDriversSound collision_tests race_tests control_tests)
include(GoogleTest)

# kart_test_cost(<entry> <default> <variable>): the COST of a ctest entry,
# by its rank in kart_long_tests, or <default> when it is not ranked.
function(kart_test_cost entry default variable)
  list(FIND kart_long_tests ${entry} rank)
  if(rank GREATER_EQUAL 0)
    math(EXPR cost "100 - ${rank}")
  else()
    set(cost ${default})
  endif()
  set(${variable} ${cost} PARENT_SCOPE)
endfunction()

# `test_programs` builds every test program and what they run (the sanitizer
# build builds only this and the fuzz targets).
add_custom_target(test_programs)

# LAUNCHER: a command the program runs under (a virtual display, say).
function(kart_add_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LAUNCHER;SPLIT;WHOLE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(test_programs ${name})
  target_link_libraries(${name} PRIVATE kart_test_flags ${ARG_LIBS} kart_global_new kart_test_heap_check
                        GTest::gtest_main)
  if(kart_test_pch)
    target_precompile_headers(${name} REUSE_FROM kart_test_heap_check)
  endif()
  kart_test_cost(${name} 0 cost)
  if(ARG_SPLIT OR ARG_WHOLE)
    if(ARG_LAUNCHER)
      message(FATAL_ERROR "kart_add_test_program(${name}): SPLIT and WHOLE run the program without a launcher")
    endif()
    foreach(suite IN LISTS ARG_WHOLE)
      add_test(NAME ${name}.${suite} COMMAND $<TARGET_FILE:${name}> --gtest_filter=${suite}.*)
      kart_test_cost(${name}.${suite} ${cost} suite_cost)
      set_tests_properties(${name}.${suite} PROPERTIES COST ${suite_cost})
    endforeach()
    set(apart ${ARG_SPLIT} ${ARG_WHOLE})
    list(TRANSFORM apart APPEND ".*")
    list(JOIN apart ":" apart)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> --gtest_filter=-${apart})
    if(ARG_SPLIT)
      # The ranked cases get their costs once ctest has listed them, from a
      # file read after the list; an unranked case, still a whole-game run,
      # comes after the ranked entries and before the programs of quick
      # unit tests.
      set(costs "")
      foreach(entry IN LISTS kart_long_tests)
        foreach(suite IN LISTS ARG_SPLIT)
          string(FIND "${entry}" "${name}.${suite}." at)
          if(at EQUAL 0)
            kart_test_cost(${entry} 1 entry_cost)
            string(APPEND costs "set_tests_properties(${entry} PROPERTIES COST ${entry_cost})\n")
          endif()
        endforeach()
      endforeach()
      list(TRANSFORM ARG_SPLIT APPEND ".*")
      list(JOIN ARG_SPLIT ":" split)
      # Listed when ctest starts, so that the build runs no test program; a
      # sanitized program started at the lowest priority on a loaded machine
      # can take longer than the default 5 s to list its cases.
      gtest_discover_tests(${name} TEST_PREFIX ${name}. TEST_FILTER ${split} DISCOVERY_MODE PRE_TEST
                           DISCOVERY_TIMEOUT 120 PROPERTIES COST 1)
      file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake "${costs}")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake)
    endif()
  else()
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES COST ${cost})
endfunction()
