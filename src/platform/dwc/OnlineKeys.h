#pragma once

#include <string>

// The online service's secrets, read from a key file of `name=value` lines
// ("game_key=", "ranking_key="); no key is built into the program. The file is
// refused unless only its owner may read or write it.
struct OnlineKeys {
    std::string gameKey;
    std::string rankingKey;
};

// False with a message in `error` (which never holds a key) when the file is
// missing, readable by others, or lacks the game key.
bool LoadOnlineKeys(const char* path, OnlineKeys& keys, std::string& error);
