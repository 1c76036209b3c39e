#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelImage.h"
#include "ModelText.h"
#include "PreviewWriter.h"
#include "TestPaths.h"

// What kartpreview sends for the mine's model (content/models/mine.model);
// empty, with the reason in `error`, when the model does not build.
inline std::vector<uint8_t> MinePreviewStream(std::string& error)
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/mine.model");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::pair<std::string, model::Forest>> forests;
    if (!model::ParseModelText(text.str(), forests, error) || forests.empty())
        return {};
    return model::PreviewStream("mine.vif", model::BuildForest(forests.front().second));
}
