/*
 * Turns a movie's text description into a MovieDescription, line by line. A line loses its
 * comment, is split into words and is matched on its first word and word count. The values gather
 * in a local copy, which reaches the caller only once the whole text has passed, so a refused text
 * leaves the caller's description as it was.
 */
#include "MovieDescription.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr uint32_t kMaxWidth = 640;
constexpr uint32_t kMaxHeight = 480;
constexpr uint32_t kMaxFrames = 100000;

bool Number(const std::string& word, uint32_t* value)
{
    // Nine digits at most keep the value within 32 bits, and the digit test refuses the signs and
    // spaces strtoul would take.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    return true;
}

} // namespace

uint32_t MovieDescription::DisplayRate() const
{
    // Adding to i rather than subtracting from the size keeps an empty run from wrapping round.
    for (size_t i = 0; i + 1 < run.size(); ++i)
        if (run[i] == "--tv" && run[i + 1] == "pal")
            return 50;
    return 60;
}

bool ParseMovieDescription(const std::string& text, MovieDescription* out, std::string* error)
{
    MovieDescription d;
    bool frames = false;
    bool size = false;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        auto fail = [&](const char* why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        const std::string& key = words[0];
        if (key == "run" && words.size() >= 2) {
            d.run.assign(words.begin() + 1, words.end());
        } else if (key == "input" && words.size() == 2) {
            d.input = words[1];
        } else if (key == "sound" && words.size() == 2) {
            d.sound = words[1];
        } else if (key == "frames" && words.size() == 4) {
            // The order matters: every is known to be nonzero before anything is divided by it.
            // With 0 100 3 the quotient is 33 and FrameCount gives 34, the last frame taken being
            // 99; as the count is one more than the quotient, >= holds it to kMaxFrames.
            if (!Number(words[1], &d.first) || !Number(words[2], &d.last) || !Number(words[3], &d.every) ||
                d.every == 0 || d.last < d.first || d.first % d.every != 0 || (d.last - d.first) / d.every >= kMaxFrames)
                return fail("expected frames FIRST LAST EVERY, FIRST a multiple of EVERY (from 1) and at most LAST");
            frames = true;
        } else if (key == "size" && words.size() == 3) {
            if (!Number(words[1], &d.width) || !Number(words[2], &d.height) || d.width == 0 || d.height == 0 ||
                d.width % 4 != 0 || d.height % 4 != 0 || d.width > kMaxWidth || d.height > kMaxHeight)
                return fail("expected size W H, multiples of 4, at most 640 x 480");
            size = true;
        } else if (key == "quality" && words.size() == 2) {
            uint32_t quality = 0;
            if (!Number(words[1], &quality) || quality > 63)
                return fail("expected quality Q from 0 to 63");
            d.quality = static_cast<int>(quality);
        } else {
            return fail(("unknown statement or wrong word count: " + key).c_str());
        }
    }
    // An empty run can only mean no run line was given, since one without words is refused above.
    if (d.run.empty() || !frames || !size) {
        *error = "a movie needs its run, frames and size";
        return false;
    }
    *out = d;
    return true;
}
