// kartd: the online service the game's consoles sign in to.
//   kartd --db FILE --key-file FILE [--listen ADDR:PORT] [--port-file FILE] [--words FILE]
// Listens on loopback unless --listen names another address; port 0 lets
// the system choose, and --port-file then tells it to whoever started kartd.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "KartdServer.h"
#include "platform/dwc/OnlineKeys.h"

namespace {

// Set before the signal handlers are installed, because OnSignal uses it without a null check.
KartdServer* g_server = nullptr;

void OnSignal(int) { g_server->Stop(); }

// Gives back 2, the exit status for a wrong command line; --help prints the same text but exits
// with 0.
int Usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "kartd: %s\n", message);
    std::fprintf(stderr,
                 "usage: kartd --db FILE --key-file FILE [--listen ADDR:PORT] [--port-file FILE] [--words FILE]\n"
                 "  --db FILE        the SQLite database of accounts, friends and rankings\n"
                 "  --key-file FILE  game_key= and ranking_key= lines; only its owner may read it\n"
                 "  --listen A:P     where to listen (default 127.0.0.1:%u; port 0 picks a free one)\n"
                 "  --port-file FILE writes the port listened on\n"
                 "  --words FILE     words refused by the profanity check, one a line\n",
                 static_cast<unsigned>(kKartdDefaultPort));
    return 2;
}

// Splits at the last colon, so an address may hold colons itself: "::1:8080" gives "::1" and port
// 8080. An empty address or port is refused, and `settings` changes only when the whole text is
// accepted.
bool ParseListen(const std::string& text, KartdSettings& settings)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    char* end = nullptr;
    const unsigned long port = std::strtoul(text.c_str() + colon + 1, &end, 10);
    // Anything left after the digits is refused, and a number too large for strtoul comes back as
    // its maximum, which is past 65535 too.
    if (*end != '\0' || port > 65535)
        return false;
    settings.address = text.substr(0, colon);
    settings.port = static_cast<uint16_t>(port);
    return true;
}

// Adds to `words` rather than replacing them, so several --words options add up. Words are stored
// in lower case, and lines that are blank once trimmed are skipped.
bool LoadWords(const char* path, std::vector<std::string>& words)
{
    std::ifstream file(path);
    if (!file)
        return false;
    for (std::string line; std::getline(file, line);) {
        // Trims the end only, which also removes the carriage return of a file with Windows line
        // ends. The cast matters because isspace is undefined for negative values, which a plain
        // char may hold.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!line.empty())
            words.push_back(line);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    KartdSettings settings;
    const char* keyFile = nullptr;
    const char* portFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Checked before the test for a value, since it is the one option that takes none.
        if (option == "--help")
            return Usage(nullptr), 0;
        if (i + 1 >= argc)
            return Usage(("missing value of " + option).c_str());
        const char* value = argv[++i];
        if (option == "--db")
            settings.database = value;
        else if (option == "--key-file")
            keyFile = value;
        else if (option == "--port-file")
            portFile = value;
        else if (option == "--listen") {
            if (!ParseListen(value, settings))
                return Usage("--listen takes ADDR:PORT");
        } else if (option == "--words") {
            if (!LoadWords(value, settings.words))
                return Usage((std::string("cannot read word list ") + value).c_str());
        } else
            return Usage(("unknown option " + option).c_str());
    }
    if (settings.database.empty() || !keyFile)
        return Usage("--db and --key-file are required");
    OnlineKeys keys;
    std::string error;
    if (!LoadOnlineKeys(keyFile, keys, error))
        return std::fprintf(stderr, "kartd: %s\n", error.c_str()), 1;
    settings.gameKey = keys.gameKey;
    settings.rankingKey = keys.rankingKey;
    // Why each connection was closed, on standard error.
    settings.log = stderr;

    // Lives until main returns, so the pointer given to the signal handler stays valid throughout
    // Run.
    KartdServer server;
    if (!server.Start(settings, error))
        return std::fprintf(stderr, "kartd: %s\n", error.c_str()), 1;
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a connection the other side has closed would otherwise end the whole process;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("kartd listening on %s\n", server.ListenAddress().c_str());
    // Standard output is buffered in full when it goes to a pipe or a file, so without this the
    // line could stay unseen while the server runs.
    std::fflush(stdout);
    // Last: whoever waits for the port file finds kartd announced and ready
    // for a stop request.
    if (portFile) {
        // Written whole under another name first, so a reader never sees half a number.
        const std::string temporary = std::string(portFile) + ".tmp";
        // The unnamed stream is destroyed at the end of this statement, so the number is flushed
        // and the file closed before the rename puts it in place.
        std::ofstream(temporary) << server.Port() << "\n";
        if (std::rename(temporary.c_str(), portFile) != 0)
            return std::fprintf(stderr, "kartd: cannot write %s\n", portFile), 1;
    }
    server.Run();
    return 0;
}
