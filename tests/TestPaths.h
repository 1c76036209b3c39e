#pragma once

// The folders and the program the tests read, where this build placed them.
// They come from one small file the build writes (cmake/KartTest.cmake), not
// from the compile command, so that the test files compile alike in every
// clone of the project and share the compiler cache.
namespace kart_test {

const char* SourceDir();   // the project's root
const char* ContentDir();  // the sources of the sample disc
const char* SampleDisc();  // the sample disc the build made
const char* MovieWork();   // where the disc's movies were made: NAME/frames holds the frames each was made from
const char* GameProgram(); // the game program the build made
const char* VrnrunProgram(); // the script runner
const char* VrnasmProgram(); // the script assembler
const char* VrndbgProgram(); // the command-line script debugger

} // namespace kart_test

#define KART_SOURCE_DIR (::kart_test::SourceDir())
#define KART_CONTENT_DIR (::kart_test::ContentDir())
#define KART_SAMPLE_DISC (::kart_test::SampleDisc())
#define KART_MOVIE_WORK (::kart_test::MovieWork())
#define KART_PROGRAM (::kart_test::GameProgram())
#define KART_VRNRUN (::kart_test::VrnrunProgram())
#define KART_VRNASM (::kart_test::VrnasmProgram())
#define KART_VRNDBG (::kart_test::VrndbgProgram())
