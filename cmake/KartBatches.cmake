# Unity batches: each target's C++ files are compiled a batch at a time, one
# compiler run per batch, since most of a file's compile time is the headers it
# shares with the others. Names with internal linkage must therefore differ
# between the files of one target.
#
# Every target of the build gets its batches here, at the end of the
# configuration, with no call of its own: a new folder's libraries, programs
# and tests are batched as they are added. A file stays out of the batches
# when it is marked SKIP_UNITY_BUILD_INCLUSION, has compile flags of its own or
# is generated. A target may set KART_UNITY_BATCH_SIZE to differ from the rest.
#
# The batch files include their sources by paths relative to themselves, so
# that two clones of the project in different folders write the same batches
# and share the compiler cache (cmake/KartCompilerCache.cmake); CMake's own
# unity files hold absolute paths.
set(KART_UNITY_BATCH_SIZE 16 CACHE STRING "C++ files a unity batch holds")

function(kart_batch_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(size ${target} KART_UNITY_BATCH_SIZE)
  if(NOT size)
    set(size ${KART_UNITY_BATCH_SIZE})
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)

  set(kept "")
  set(batched "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} DIRECTORY ${source_dir} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      list(APPEND kept ${path})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()

  set(folder ${binary_dir}/${target}_batches)
  set(batches "")
  set(content "")
  set(index 0)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative ${folder} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR end "${index} % ${size}")
    if(end EQUAL 0 OR index EQUAL count)
      list(LENGTH batches number)
      set(batch ${folder}/batch_${number}.cpp)
      # Written only when it changes, so a new configuration rebuilds nothing.
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
      list(APPEND batches ${batch})
      set(content "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
endfunction()

function(kart_batch_directory directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    kart_batch_target(${target})
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kart_batch_directory(${subdirectory})
  endforeach()
endfunction()

if(KART_UNITY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kart_batch_directory ${PROJECT_SOURCE_DIR})
endif()
