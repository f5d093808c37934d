#include "tests/Susurrant/Core/Audio/TestAudio.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace susurrant::testaudio {

std::string run(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
    return output;
}

std::filesystem::path speak(const std::filesystem::path& folder, const std::string& name, const std::string& words) {
    auto path = folder / (name + ".wav");
    run({"/usr/bin/espeak-ng", "-w", path.string(), words});
    return path;
}

void sox(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/sox"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    run(argv);
}

std::vector<float> samplesBySox(const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto raw = folder / (file.stem().string() + ".f32");
    sox({file.string(), "-t", "f32", "-r", "16000", "-c", "1", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> samples;
    float value = 0;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value)) samples.push_back(value);
    return samples;
}

std::string numpy(const std::string& script, const std::filesystem::path& rawFloats) {
    std::string prelude = "import sys, numpy as np\nx = np.fromfile(sys.argv[1], dtype=np.float32)\n";
    return run({"/usr/bin/python3", "-c", prelude + script, rawFloats.string()});
}

void writeRawFloats(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
}

}  // namespace susurrant::testaudio
