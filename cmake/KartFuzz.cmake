# Fuzz targets of the loaders of outside data. Each is one call beside its
# subsystem's tests, and does nothing unless KART_FUZZ is on (clang with
# libFuzzer and the sanitizers; tests/resources/fuzz/run.sh builds the `fuzz`
# target and runs every fuzz target together):
#
#   kart_add_fuzz_target(<name> <sources> LIBS <libraries> [MUTATOR]
#                        [SEED_WRITER <program, or sources> [SEED_LIBS <libraries>] [SEED_ARGS <arguments>]]
#                        [SEED_COMMAND <command> <arguments>] [SEEDS <folders>])
#
# The starting corpus: what SEED_WRITER writes when run at build time as
# `<program> <folder> <arguments>` (from the content writers; sources are
# built into <name>_seeds, linked with SEED_LIBS), what SEED_COMMAND writes
# when run.sh runs it as `<command> <folder> <arguments>` before fuzzing (for
# seeds that need more than this build), and the files of the SEEDS folders.
# MUTATOR: the target defines LLVMFuzzerCustomMutator.
#
# Each instrumented program links the game libraries again, tens of
# megabytes a link: so the targets are not programs of their own but
# libraries of one program per test folder, kart_fuzz_<folder>, whose entry
# points the build renames after the target (<name>_TestOneInput,
# _Initialize, _CustomMutator); bin/ holds a link named after each target,
# and the program runs the target it was started as. Not one program for
# all: libFuzzer scans and clears every coverage counter of the program
# after each input, and the whole game's counters made the targets of a
# small library run a fifth of their inputs. The targets of a folder mostly
# test one library. Targets with a mutator of their own make a program of
# their own (kart_fuzz_<folder>_mutating): libFuzzer changes its defaults for
# every target of a program that defines one (it no longer grows the inputs
# gradually). The seed writers, which run once, are libraries of one program,
# kart_fuzz_seeds (their main renamed <writer>_main), which runs the writer
# its first argument names; those that put global new in the game heaps make
# kart_fuzz_seeds_in_heaps.

if(KART_FUZZ)
  set(KART_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz-seeds)
  add_custom_target(fuzz ALL)

  # kart_fuzz_program(<program> <main source> [<libraries>]): the program of
  # the entries (targets or seed writers) added to it, linked with the
  # libraries; its main source includes the generated list of their names.
  function(kart_fuzz_program program main)
    get_property(entries GLOBAL PROPERTY KART_FUZZ_PROGRAM_${program})
    if(NOT entries)
      return()
    endif()
    list(TRANSFORM entries PREPEND "KART_FUZZ_ENTRY(" OUTPUT_VARIABLE lines)
    list(TRANSFORM lines APPEND ")")
    list(JOIN lines "\n" lines)
    set(folder ${CMAKE_BINARY_DIR}/fuzz-programs/${program})
    file(GENERATE OUTPUT ${folder}/FuzzEntries.inc CONTENT "${lines}\n")
    add_executable(${program} ${PROJECT_SOURCE_DIR}/tests/fuzz/${main})
    target_include_directories(${program} PRIVATE ${folder})
    target_link_libraries(${program} PRIVATE kart_flags ${entries} ${ARGN})
    add_dependencies(fuzz ${program})
  endfunction()

  # Written once every folder has added its targets: the programs, a link in
  # bin/ for each target, and the list run.sh reads (one target a line, its
  # link, its seed folders and its seed command, separated by tabs).
  function(kart_write_fuzz_programs)
    # Global new and delete go to the game heaps, as in the game: objects the
    # loaders make must lie in the arena.
    get_property(programs GLOBAL PROPERTY KART_FUZZ_PROGRAMS)
    foreach(program IN LISTS programs)
      kart_fuzz_program(${program} FuzzTargets.cpp kart_global_new)
      target_link_options(${program} PRIVATE -fsanitize=fuzzer)
      if(program MATCHES "_mutating$")
        target_compile_definitions(${program} PRIVATE KART_FUZZ_MUTATING)
      endif()
      get_property(names GLOBAL PROPERTY KART_FUZZ_PROGRAM_${program})
      foreach(name IN LISTS names)
        add_custom_command(TARGET ${program} POST_BUILD
          COMMAND ln -sfn ${program} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
      endforeach()
    endforeach()
    kart_fuzz_program(kart_fuzz_seeds SeedWriters.cpp)
    kart_fuzz_program(kart_fuzz_seeds_in_heaps SeedWriters.cpp kart_global_new)
    foreach(writer kart_fuzz_seeds kart_fuzz_seeds_in_heaps)
      if(TARGET ${writer})
        # Run once at build time, it needs neither coverage nor optimisation.
        set_target_properties(${writer} PROPERTIES KART_TEST_CODE ON)
      endif()
    endforeach()
    get_property(targets GLOBAL PROPERTY KART_FUZZ_TARGETS)
    list(TRANSFORM targets PREPEND "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/")
    list(JOIN targets "\n" lines)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}\n")
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kart_write_fuzz_programs)
endif()

function(kart_add_fuzz_target name)
  if(NOT KART_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "MUTATOR" "" "LIBS;SEED_WRITER;SEED_LIBS;SEED_ARGS;SEED_COMMAND;SEEDS" ${ARGN})
  add_library(${name} OBJECT ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE kart_flags ${ARG_LIBS})
  # The test helpers of the folder that declares it.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE LLVMFuzzerTestOneInput=${name}_TestOneInput
    LLVMFuzzerInitialize=${name}_Initialize LLVMFuzzerCustomMutator=${name}_CustomMutator)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder ${folder})
  set(program kart_fuzz_${folder})
  if(ARG_MUTATOR)
    string(APPEND program _mutating)
  endif()
  get_property(programs GLOBAL PROPERTY KART_FUZZ_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY KART_FUZZ_PROGRAMS ${program})
  endif()
  set_property(GLOBAL APPEND PROPERTY KART_FUZZ_PROGRAM_${program} ${name})

  set(folders ${ARG_SEEDS})
  set(out ${KART_FUZZ_SEEDS}/${name})
  if(ARG_SEED_WRITER)
    list(GET ARG_SEED_WRITER 0 writer)
    get_property(seeds GLOBAL PROPERTY KART_FUZZ_SEED_PROGRAM_${writer})
    if(NOT seeds)
      set(writer ${name}_seeds)
      set(libs ${ARG_SEED_LIBS})
      set(seeds kart_fuzz_seeds)
      if(kart_global_new IN_LIST libs)
        list(REMOVE_ITEM libs kart_global_new)
        set(seeds kart_fuzz_seeds_in_heaps)
      endif()
      add_library(${writer} OBJECT ${ARG_SEED_WRITER})
      target_link_libraries(${writer} PRIVATE kart_flags ${libs})
      target_compile_definitions(${writer} PRIVATE main=${writer}_main)
      set_target_properties(${writer} PROPERTIES KART_TEST_CODE ON)
      set_property(GLOBAL PROPERTY KART_FUZZ_SEED_PROGRAM_${writer} ${seeds})
      set_property(GLOBAL APPEND PROPERTY KART_FUZZ_PROGRAM_${seeds} ${writer})
    endif()
    set(inputs "")
    foreach(argument IN LISTS ARG_SEED_ARGS)
      if(EXISTS ${argument} AND NOT IS_DIRECTORY ${argument})
        list(APPEND inputs ${argument})
      endif()
    endforeach()
    # The system's own small commands: a CMake process for each cost more
    # than many of the writers' runs.
    add_custom_command(OUTPUT ${out}.stamp
      COMMAND rm -rf ${out}
      COMMAND mkdir ${out}
      COMMAND ${seeds} ${writer} ${out} ${ARG_SEED_ARGS}
      COMMAND touch ${out}.stamp
      DEPENDS ${seeds} ${inputs}
      VERBATIM)
    add_custom_target(${name}_corpus DEPENDS ${out}.stamp)
    add_dependencies(fuzz ${name}_corpus)
  endif()
  if(ARG_SEED_WRITER OR ARG_SEED_COMMAND)
    list(APPEND folders ${out})
  endif()
  list(JOIN folders " " folders)
  list(JOIN ARG_SEED_COMMAND " " command)
  set_property(GLOBAL APPEND PROPERTY KART_FUZZ_TARGETS "${name}\t${folders}\t${command}")
endfunction()
