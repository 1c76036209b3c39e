# kart_add_test_program(<name> SOURCES ... LIBS ...)
# One GoogleTest program per subsystem; ctest lists every test case.
#
# Every test program allocates through the game heaps, as the game does:
# global new and delete go to the main heap (kart_global_new), and a check at
# start-up (kart_test_heap_check) stops the run when they do not.
add_library(kart_test_heap_check OBJECT ${PROJECT_SOURCE_DIR}/tests/foundation/memory/GameHeapCheck.cpp)
target_link_libraries(kart_test_heap_check PRIVATE kart_flags kart_memory GTest::gtest)

function(kart_add_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kart_flags ${ARG_LIBS} kart_global_new kart_test_heap_check
                        GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
