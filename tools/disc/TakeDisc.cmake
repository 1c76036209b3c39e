# cmake -DFROM=<regular build> -DTO=<disc folder> -DSOURCE=<source tree> -P TakeDisc.cmake
# Brings the regular build's sample disc up to date and makes TO the same
# files, byte for byte: what differs is copied, what the disc no longer holds
# is removed.
cmake_minimum_required(VERSION 3.21) # file(COPY_FILE)
# Beside a regular build that has not configured yet (CI starts both at
# once), it waits up to ten minutes for it.
foreach(second RANGE 600)
  if(EXISTS "${FROM}/CMakeCache.txt")
    break()
  endif()
  execute_process(COMMAND sleep 1)
endforeach()
if(NOT EXISTS "${FROM}/CMakeCache.txt")
  message(FATAL_ERROR "KART_DISC_FROM: ${FROM} holds no build")
endif()
file(STRINGS "${FROM}/CMakeCache.txt" home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
string(REPLACE "CMAKE_HOME_DIRECTORY:INTERNAL=" "" home "${home}")
if(NOT home STREQUAL SOURCE)
  message(FATAL_ERROR "KART_DISC_FROM: ${FROM} is not a build of ${SOURCE}")
endif()
# Under the lock that scripts/build.sh holds while it builds that folder.
execute_process(COMMAND flock -w 1200 "${FROM}/.build-lock" "${CMAKE_COMMAND}" --build "${FROM}" --target sample_disc
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "KART_DISC_FROM: the sample disc of ${FROM} could not be brought up to date:\n${output}")
endif()

file(GLOB_RECURSE files RELATIVE "${FROM}/disc" "${FROM}/disc/*")
file(GLOB_RECURSE held RELATIVE "${TO}" "${TO}/*")
foreach(file IN LISTS held)
  if(NOT file IN_LIST files)
    file(REMOVE "${TO}/${file}")
  endif()
endforeach()
foreach(file IN LISTS files)
  get_filename_component(folder "${TO}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${FROM}/disc/${file}" "${TO}/${file}" ONLY_IF_DIFFERENT)
endforeach()
