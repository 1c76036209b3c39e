# Fuzz targets of the loaders of outside data. Each is one call beside its
# subsystem's tests, and does nothing unless KART_FUZZ is on (clang with
# libFuzzer and the sanitizers; tests/resources/fuzz/run.sh builds the `fuzz`
# target and runs every fuzz target together):
#
#   kart_add_fuzz_target(<name> <sources> LIBS <libraries>
#                        [SEED_WRITER <program, or sources> [SEED_LIBS <libraries>] [SEED_ARGS <arguments>]]
#                        [SEED_COMMAND <command> <arguments>] [SEEDS <folders>])
#
# The starting corpus: what SEED_WRITER writes when run at build time as
# `<program> <folder> <arguments>` (from the content writers; sources are
# built into <name>_seeds, linked with SEED_LIBS), what SEED_COMMAND writes
# when run.sh runs it as `<command> <folder> <arguments>` before fuzzing (for
# seeds that need more than this build), and the files of the SEEDS folders.

if(KART_FUZZ)
  set(KART_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz-seeds)
  add_custom_target(fuzz ALL)

  # The list run.sh reads, written once every folder has added its targets:
  # one target a line, its program, its seed folders and its seed command,
  # separated by tabs.
  function(kart_write_fuzz_list)
    get_property(targets GLOBAL PROPERTY KART_FUZZ_TARGETS)
    list(JOIN targets "\n" lines)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}\n")
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kart_write_fuzz_list)
endif()

function(kart_add_fuzz_target name)
  if(NOT KART_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SEED_WRITER;SEED_LIBS;SEED_ARGS;SEED_COMMAND;SEEDS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  # Global new and delete go to the game heaps, as in the game: objects the
  # loaders make must lie in the arena.
  target_link_libraries(${name} PRIVATE kart_flags ${ARG_LIBS} kart_global_new)
  # The test helpers of the folder that declares it.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz ${name})

  set(folders ${ARG_SEEDS})
  set(out ${KART_FUZZ_SEEDS}/${name})
  if(ARG_SEED_WRITER)
    list(GET ARG_SEED_WRITER 0 writer)
    if(NOT TARGET ${writer})
      set(writer ${name}_seeds)
      add_executable(${writer} ${ARG_SEED_WRITER})
      target_link_libraries(${writer} PRIVATE kart_flags ${ARG_SEED_LIBS})
      # Run once at build time, it needs neither coverage nor optimisation.
      set_target_properties(${writer} PROPERTIES KART_TEST_CODE ON)
    endif()
    set(inputs "")
    foreach(argument IN LISTS ARG_SEED_ARGS)
      if(EXISTS ${argument} AND NOT IS_DIRECTORY ${argument})
        list(APPEND inputs ${argument})
      endif()
    endforeach()
    add_custom_command(OUTPUT ${out}.stamp
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${writer} ${out} ${ARG_SEED_ARGS}
      COMMAND ${CMAKE_COMMAND} -E touch ${out}.stamp
      DEPENDS ${writer} ${inputs}
      VERBATIM)
    add_custom_target(${name}_corpus DEPENDS ${out}.stamp)
    add_dependencies(fuzz ${name}_corpus)
  endif()
  if(ARG_SEED_WRITER OR ARG_SEED_COMMAND)
    list(APPEND folders ${out})
  endif()
  list(JOIN folders " " folders)
  list(JOIN ARG_SEED_COMMAND " " command)
  set_property(GLOBAL APPEND PROPERTY KART_FUZZ_TARGETS "$<TARGET_FILE:${name}>\t${folders}\t${command}")
endfunction()
