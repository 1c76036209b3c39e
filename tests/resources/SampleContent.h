#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include "TestPaths.h"

// A source file of the sample disc (content/), as the disc builder reads it.
inline std::string ReadContent(const std::string& relative)
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
