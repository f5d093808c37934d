#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace testsupport {

// Small shell scripts standing in for yt-dlp, ffmpeg and reelpull in a
// temporary tool folder. Each run appends its arguments, one per line and
// a "--end--" line, to "<tool>.argv" and then runs the given script body.
class FakeTools {
public:
    std::filesystem::path binDir() const { return dir_.path() / "bin"; }
    std::filesystem::path folder() const { return dir_.path(); }

    void install(const std::string& tool, const std::string& body) {
        std::filesystem::create_directories(binDir());
        auto script = binDir() / tool;
        writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argvFile(tool).string() +
                              "'; done\necho --end-- >> '" + argvFile(tool).string() + "'\n" + body + "\n");
        ::chmod(script.c_str(), 0755);
    }

    // Prints `stdoutText` and `stderrText` and exits with `exitCode`.
    void installPrinting(const std::string& tool, const std::string& stdoutText, int exitCode = 0,
                         const std::string& stderrText = "") {
        writeFile(dir_.path() / (tool + ".out"), stdoutText);
        writeFile(dir_.path() / (tool + ".err"), stderrText);
        install(tool, "cat '" + (dir_.path() / (tool + ".out")).string() + "'\ncat '" +
                          (dir_.path() / (tool + ".err")).string() + "' >&2\nexit " + std::to_string(exitCode));
    }

    // The argument lists of every run so far, in order.
    std::vector<std::vector<std::string>> runs(const std::string& tool) const {
        std::vector<std::vector<std::string>> result;
        if (!std::filesystem::exists(argvFile(tool))) return result;
        std::vector<std::string> current;
        for (const std::string& line : quillary::StringPieces::split(readFile(argvFile(tool)), "\n")) {
            if (line == "--end--") {
                result.push_back(current);
                current.clear();
            } else if (!line.empty() || !current.empty()) {
                current.push_back(line);
            }
        }
        return result;
    }

    quillary::BinaryManager manager() const {
        quillary::BinaryManagerOptions options;
        options.resourceDir = std::nullopt;
        options.systemDirs = {};
        return quillary::BinaryManager(binDir(), {}, options);
    }

private:
    std::filesystem::path argvFile(const std::string& tool) const { return dir_.path() / (tool + ".argv"); }
    TempDir dir_;
};

inline bool logContains(const std::string& message) {
    for (const auto& line : quillary::LogStore::shared().snapshot()) {
        if (line.message == message) return true;
    }
    return false;
}

inline std::vector<std::string> withBase(std::vector<std::string> rest) {
    std::vector<std::string> all = {"--ignore-config", "--no-plugin-dirs"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

}  // namespace testsupport
