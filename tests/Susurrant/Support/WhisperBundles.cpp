#include "tests/Susurrant/Support/WhisperBundles.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace susurrant::testing {

namespace {

std::filesystem::path runGenerator(const std::filesystem::path& folder, const std::string& arguments) {
    const auto script = std::filesystem::path(QUILLARY_SOURCE_DIR) / "tests" / "Susurrant" / "Models" / "whisper_bundles.py";
    const std::string command = fmt::format("/usr/bin/python3 '{}' '{}' {}", script.string(), folder.string(), arguments);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder;
}

}  // namespace

std::filesystem::path generateWhisperBundles(const std::filesystem::path& folder, const std::string& size) {
    return runGenerator(folder, "'" + size + "'");
}

std::filesystem::path generateSpeakingWhisperBundles(const std::filesystem::path& folder, const std::string& size,
                                                     const std::vector<int>& line) {
    return runGenerator(folder, fmt::format("'{}' --no-reference --speaking={}", size, fmt::join(line, ",")));
}

}  // namespace susurrant::testing
