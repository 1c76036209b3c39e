// The movie tool:
//   kartmovie make DESCRIPTION OUT... --kart PROGRAM --disc DIR --work DIR
//       makes the movie a description (MovieDescription.h) describes: runs
//       the game PROGRAM on the disc DIR with the description's options,
//       drawing through gl, its storage WORK/nand made afresh, its output in
//       WORK/run.log and the frames it takes kept in WORK/frames; then
//       encodes them, scaled, with the sound of its recipe (MovieWriter.h)
//       into each OUT. The same game, disc and description give the same
//       bytes.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MovieDescription.h"
#include "MoviePictures.h"
#include "MovieWriter.h"
#include "Synth.h"

// POSIX leaves this declaration to the program; Run passes it on so that the game gets this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Status 2 marks a wrong command line, apart from the 1 that Fail returns.
int Usage()
{
    std::fprintf(stderr, "usage: kartmovie make DESCRIPTION OUT... --kart PROGRAM --disc DIR --work DIR\n");
    return 2;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "kartmovie: %s\n", what.c_str());
    return 1;
}

// An empty file succeeds with an empty text: inserting nothing marks `all` as failed, not `in`.
bool ReadText(const fs::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return static_cast<bool>(in);
}

// Runs `args` (no shell between), its output into `log`; its exit status,
// or -1 when it could not be run or did not exit.
int Run(const std::vector<std::string>& args, const fs::path& log)
{
    // The pointers borrow the strings in `args`, which must stay unchanged until the spawn; the
    // null entry ends the list.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that errors go to the log as well and share its write position with
    // the normal output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // The program is taken as a path; PATH is not searched.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A game ended by a signal has no exit status and gives -1 too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The recipe's sound over `samples` samples: looped when the recipe loops,
// else followed by silence; cut at the end.
bool Sound(const fs::path& recipePath, double seconds, SynthRecipe* recipe, std::vector<int16_t>* out,
           std::string* error)
{
    std::string text;
    if (!ReadText(recipePath, &text)) {
        *error = recipePath.string() + ": cannot be read";
        return false;
    }
    if (!ParseRecipe(text, recipe, error)) {
        *error = recipePath.string() + ": " + *error;
        return false;
    }
    const std::vector<int16_t> once = Synthesize(*recipe);
    // Rounded to the nearest sample: a third of a second at 32000 is 10666.67, which gives 10667.
    const auto samples = static_cast<size_t>(seconds * recipe->rate + 0.5);
    out->assign(samples, 0);
    // An empty synthesis leaves silence and must not reach the remainder by 0. With 1000 samples,
    // i = 2500 takes sample 500 when looping and stays 0 when not.
    for (size_t i = 0; i < samples && !once.empty(); ++i)
        if (recipe->loop || i < once.size())
            (*out)[i] = once[i % once.size()];
    return true;
}

// Writes beside the target under another name, so the rename stays within one directory and
// replaces an existing file in one step.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    // The stream has gone out of scope by now, which writes its buffered bytes and closes it
    // before the file gets its final name.
    fs::rename(temporary, path, ec);
    return !ec;
}

// Runs the game to its end first, then reads its frames back, encodes them and writes the outputs.
// The outputs are touched only after every frame was read and encoded, so an earlier failure
// leaves existing ones alone.
int Make(const fs::path& descriptionPath, const std::vector<fs::path>& outs, const std::string& kart,
         const fs::path& disc, const fs::path& work)
{
    std::string text;
    std::string error;
    MovieDescription d;
    if (!ReadText(descriptionPath, &text))
        return Fail(descriptionPath.string() + ": cannot be read");
    if (!ParseMovieDescription(text, &d, &error))
        return Fail(descriptionPath.string() + ": " + error);
    // The input and the sound recipe are named relative to the description's own directory.
    const fs::path beside = descriptionPath.parent_path();

    // The game's run, on a fresh storage.
    std::error_code ec;
    fs::remove_all(work / "nand", ec);
    // The pictures are found by name below, so one left by an earlier run could pass for a frame
    // this run did not write.
    fs::remove_all(work / "frames", ec);
    fs::create_directories(work / "nand", ec);
    fs::create_directories(work / "frames", ec);
    // The run is given last + 1 frames so that, counting from 0, the frame numbered last is still
    // drawn.
    std::vector<std::string> args = {kart,
                                     "--disc",
                                     disc.string(),
                                     "--nand",
                                     (work / "nand").string(),
                                     "--frames",
                                     std::to_string(d.last + 1),
                                     "--video",
                                     "gl",
                                     "--frame-out",
                                     (work / "frames").string() + ":" + std::to_string(d.every) + ":" +
                                         std::to_string(d.first)};
    if (!d.input.empty()) {
        args.push_back("--input");
        args.push_back((beside / d.input).string());
    }
    args.insert(args.end(), d.run.begin(), d.run.end());
    const int status = Run(args, work / "run.log");
    // Covers a game that failed as well as Run's -1 for one that could not be started or was
    // killed.
    if (status != 0)
        return Fail("the game's run ended with status " + std::to_string(status) + "; its output is in " +
                    (work / "run.log").string());

    MovieFormat format;
    format.width = d.width;
    format.height = d.height;
    // One movie frame stands for `every` display frames: at 60 a second and every 4th, 60/4 is 15.
    // Kept as a fraction, 60/7 needs no rounding.
    format.fpsNumerator = d.DisplayRate();
    format.fpsDenominator = d.every;
    format.quality = d.quality;
    std::vector<int16_t> sound;
    if (!d.sound.empty()) {
        SynthRecipe recipe;
        // The sound lasts as long as the pictures: 150 frames, each 4 display frames at 60 a
        // second, make 10 seconds.
        const double seconds = static_cast<double>(d.FrameCount()) * d.every / d.DisplayRate();
        if (!Sound(beside / d.sound, seconds, &recipe, &sound, &error))
            return Fail(error);
        // The synthesized sound has one channel, so its vector's size is also the sample frame
        // count given to AddSound. Without a recipe channels stays 0 and the movie is silent.
        format.channels = 1;
        format.rate = recipe.rate;
    }
    MovieWriter writer;
    if (!writer.Begin(format, &error))
        return Fail(descriptionPath.string() + ": " + error);
    uint32_t black = 0;
    // Steps through the frame numbers asked of the game: first 10, last 20 and every 4 read 10, 14
    // and 18. A missing picture ends the whole make.
    for (uint32_t frame = d.first; frame <= d.last; frame += d.every) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frame);
        MoviePicture picture;
        if (!ReadMoviePicture((work / "frames" / name).string(), &picture))
            return Fail((work / "frames" / name).string() + ": the run wrote no such picture");
        // A black first frame only warns, since a movie may begin that way; the make fails below
        // only when all frames are black.
        if (IsBlack(picture)) {
            if (frame == d.first)
                std::fprintf(stderr, "kartmovie: %s: the movie begins black: does the run still reach what it shows?\n",
                             descriptionPath.string().c_str());
            ++black;
        }
        // AddFrame takes no size and reads exactly the format's width x height pixels, so any
        // other picture must be scaled first.
        if (picture.width != d.width || picture.height != d.height)
            picture = ScaleMoviePicture(picture, d.width, d.height);
        writer.AddFrame(picture.rgb.data());
    }
    if (black == d.FrameCount())
        return Fail(descriptionPath.string() + ": every frame the run showed is black");
    if (!sound.empty())
        writer.AddSound(sound.data(), static_cast<uint32_t>(sound.size()));
    const std::vector<uint8_t> movie = writer.Finish();
    for (const fs::path& out : outs)
        if (!WriteFile(out, movie))
            return Fail(out.string() + ": cannot be written");
    return 0;
}

} // namespace

// The description has a fixed place, so the loop starts at 2; outputs and options may then come in
// any order. A repeated option keeps its last value, and one without a value, or left out, gives
// the usage.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3 || args[0] != "make")
        return Usage();
    std::string kart, disc, work;
    std::vector<fs::path> outs;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string* value = args[i] == "--kart" ? &kart : args[i] == "--disc" ? &disc : args[i] == "--work" ? &work : nullptr;
        if (value != nullptr) {
            if (i + 1 == args.size())
                return Usage();
            *value = args[++i];
        } else {
            outs.push_back(args[i]);
        }
    }
    if (kart.empty() || disc.empty() || work.empty() || outs.empty())
        return Usage();
    return Make(args[1], outs, kart, disc, work);
}
