#include "tests/TidewaterAudio/Shared/Download/HubTestSupport.hpp"

#include <gtest/gtest.h>

namespace hubtests {

void generateBundles(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    std::string command = std::string("/usr/bin/python3 '") + QUILLARY_SOURCE_DIR +
                          "/tests/TidewaterAudio/Shared/Download/hub_models.py' '" + folder.string() + "'";
    for (const std::string& name : names) command += " '" + name + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace hubtests
