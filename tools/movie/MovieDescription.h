#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A movie of the sample disc, described in text (content/Movie/*.movie), one
// statement a line ('#' starts a comment):
//
//   run WORD...             the game's options for the run whose frames the
//                           movie shows (kartmovie adds --disc, --nand,
//                           --frames, --video gl and --frame-out)
//   input FILE              that run's input script, beside the description
//   frames FIRST LAST EVERY the video frames (retraces) it takes: FIRST,
//                           every EVERYth after it, up to LAST; FIRST a
//                           multiple of EVERY. The movie shows them at the
//                           display's rate over EVERY (60 Hz; 50 with
//                           "--tv pal" in the run)
//   size W H                the movie's pictures, the frames scaled to it
//                           (multiples of 4, at most 640 x 480)
//   sound RECIPE            its sound: a sound recipe (tools/audio/Synth.h)
//                           beside the description, looped or cut to the
//                           movie's length
//   quality Q               the pictures' quality, Theora's 0 to 63 (48 if
//                           absent)
struct MovieDescription {
    std::vector<std::string> run;
    std::string input; // as written; empty when none
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t every = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::string sound;
    int quality = 48;

    // The display's frames a second.
    uint32_t DisplayRate() const;
    uint32_t FrameCount() const { return (last - first) / every + 1; }
};

// False, with the line and the reason, for anything it does not know or a
// value out of range; run, frames and size are required.
bool ParseMovieDescription(const std::string& text, MovieDescription* out, std::string* error);
