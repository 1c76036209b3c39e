/*
 * Reads the online service's keys from a file into the caller's struct. The file is opened first
 * and its type, owner and mode are checked on that descriptor; then each line is matched against
 * the two known prefixes, and other lines are ignored.
 */
#include "platform/dwc/OnlineKeys.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LoadOnlineKeys(const char* path, OnlineKeys& keys, std::string& error)
{
    keys = OnlineKeys{};
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::string("cannot open key file ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Checked on the open file, so that it cannot be swapped between the
    // check and the read.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        error = std::string("key file ") + path + " must be a regular file only its owner may read (chmod 600)";
        return false;
    }
    // From here the stream owns the descriptor, so fclose closes both; only a failed fdopen leaves
    // fd to close by hand.
    FILE* file = fdopen(fd, "r");
    if (!file) {
        close(fd);
        error = std::string("cannot read key file ") + path;
        return false;
    }
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The name includes the '=', and the rest of the line is taken as it stands, spaces too. A
        // repeated name overwrites the earlier value.
        const auto set = [&](const char* name, std::string& value) {
            const size_t length = std::strlen(name);
            if (text.compare(0, length, name) == 0)
                value = text.substr(length);
        };
        set("game_key=", keys.gameKey);
        set("ranking_key=", keys.rankingKey);
    }
    std::fclose(file);
    if (keys.gameKey.empty()) {
        error = std::string("key file ") + path + " has no game_key= line";
        return false;
    }
    return true;
}
