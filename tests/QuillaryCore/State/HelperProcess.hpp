#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace statetest {

// The StateStoreHelper program running as a child process, with a pipe to
// its standard input and one from its standard output.
class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QUILLARY_STATE_STORE_HELPER);
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        toChild_ = input[1];
        fromChild_ = ::fdopen(output[0], "r");
        if (spawned != 0) throw std::runtime_error("could not start " + arguments[0]);
    }

    ~HelperProcess() {
        closeInput();
        if (pid_ > 0) wait();
        if (fromChild_) std::fclose(fromChild_);
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    pid_t pid() const { return pid_; }

    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("could not write to the helper");
        }
    }

    // One line without its line break; false at the end of the output.
    bool readLine(std::string& line) {
        line.clear();
        for (int c = std::fgetc(fromChild_); c != EOF; c = std::fgetc(fromChild_)) {
            if (c == '\n') return true;
            line += static_cast<char>(c);
        }
        return !line.empty();
    }

    std::vector<std::string> readAllLines() {
        std::vector<std::string> lines;
        for (std::string line; readLine(line);) lines.push_back(line);
        return lines;
    }

    void closeInput() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
    }

    // Waits for the child to end and returns its exit status (-1 when killed).
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    std::FILE* fromChild_ = nullptr;
};

}  // namespace statetest
