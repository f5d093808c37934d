#include "tests/Platform/AVAudio/TestAudio.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "tests/TestSupport/TempDir.hpp"

extern char** environ;

namespace avaudiotest {

namespace {

std::recursive_mutex& folderMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void encode(const std::filesystem::path& source, const std::filesystem::path& out,
            const std::vector<std::string>& codec) {
    std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source.string()};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(out.string());
    run(argv);
}

void makeSpeech(const std::filesystem::path& out) {
    auto spoken = scratchFolder() / "spoken.wav";
    run({"/usr/bin/espeak-ng", "-w", spoken.string(),
         "The river rises in the hills and runs past the old mill toward the sea."});
    run({"/usr/bin/sox", spoken.string(), "-r", "44100", "-c", "2", out.string(), "pad", "0", "0.3", "repeat", "12",
         "trim", "0", "30"});
}

void make(const std::string& name, const std::filesystem::path& out) {
    if (name == "speech.wav") return makeSpeech(out);
    auto speech = testAudio("speech.wav");
    if (name == "speech.mp3") return encode(speech, out, {"-c:a", "libmp3lame", "-b:a", "128k"});
    if (name == "speech.m4a") return encode(speech, out, {"-c:a", "aac", "-b:a", "128k"});
    if (name == "speech.flac") return encode(speech, out, {"-c:a", "flac"});
    if (name == "speech.ogg") return encode(speech, out, {"-c:a", "libvorbis"});
    if (name == "speech.opus") return encode(speech, out, {"-c:a", "libopus", "-b:a", "64k"});
    if (name == "video.mp4") {
        return run({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=160x120:rate=10", "-i", speech.string(), "-t", "10", "-c:v", "mpeg4", "-c:a", "aac",
                    "-shortest", out.string()});
    }
    if (name == "silent-video.mp4") {
        return run({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=160x120:rate=10", "-t", "2", "-c:v", "mpeg4", out.string()});
    }
    throw std::runtime_error("no test audio named " + name);
}

}  // namespace

void run(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    pid_t child = 0;
    int failed = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

std::filesystem::path scratchFolder() {
    static testsupport::TempDir folder;
    return folder.path();
}

std::filesystem::path testAudio(const std::string& name) {
    static std::map<std::string, std::filesystem::path> made;
    std::lock_guard lock(folderMutex());
    if (auto found = made.find(name); found != made.end()) return found->second;
    auto path = scratchFolder() / name;
    make(name, path);
    made.emplace(name, path);
    return path;
}

}  // namespace avaudiotest
