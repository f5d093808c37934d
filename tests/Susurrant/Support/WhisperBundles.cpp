#include "tests/Susurrant/Support/WhisperBundles.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace susurrant::testing {

std::filesystem::path generateWhisperBundles(const std::filesystem::path& folder, const std::string& size) {
    const auto script = std::filesystem::path(QUILLARY_SOURCE_DIR) / "tests" / "Susurrant" / "Models" / "whisper_bundles.py";
    const std::string command = fmt::format("/usr/bin/python3 '{}' '{}' '{}'", script.string(), folder.string(), size);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder;
}

}  // namespace susurrant::testing
