# The compiler cache (ccache, when installed): a second build of the same
# files, in this folder or in another clone on the same machine, takes its
# objects from the cache (by default ~/.cache/ccache; CCACHE_DIR moves it).
#
# Its settings travel with each compile, so that they hold however the build
# is started:
# - base_dir: paths inside the project are hashed relative to the build
#   folder, and debug information names the build folder as ".", so two
#   clones hash alike (the unity batches include their files by relative
#   paths too, cmake/KartBatches.cmake);
# - depend mode: a miss runs the compiler once, taking the included files from
#   its dependency output, rather than running the preprocessor first;
# - the sloppiness that lets precompiled headers be cached and used (GCC's;
#   clang's hold the build folder's path, cmake/KartTest.cmake);
# - the inode cache: a header's hash is kept by its inode, size and times, so
#   the system and library headers that every compile includes are read and
#   hashed once, not in every hit (a warm build on two cores: 41 to 44 s
#   instead of 62).
option(KART_CCACHE "Compile through ccache when it is installed" ON)
find_program(KART_CCACHE_PROGRAM ccache)
if(KART_CCACHE AND KART_CCACHE_PROGRAM)
  # env, not `cmake -E env`: starting CMake cost more than the cache hit
  # it wrapped.
  find_program(KART_ENV_PROGRAM env REQUIRED)
  set(launcher ${KART_ENV_PROGRAM}
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_DEPEND=1
      CCACHE_INODECACHE=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KART_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  add_compile_options(-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()
