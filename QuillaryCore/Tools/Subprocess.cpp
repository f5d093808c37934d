#include "QuillaryCore/Tools/Subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"

extern char** environ;

namespace quillary {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kComponent = "Subprocess";
// How often a stopped run looks whether the rest of the group is gone.
constexpr auto kGroupCheckInterval = std::chrono::milliseconds(50);

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string errnoText(int code) { return std::strerror(code); }

std::vector<std::string> environmentEntries(const Subprocess::Environment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [key, value] : environment) entries.push_back(key + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// What a run has seen so far of its child.
struct Watch {
    Fd out;
    Fd err;
    Fd pidfd;
    Fd wake;
    pid_t pid = -1;
    bool exited = false;
    std::string outData;
    std::string errData;

    bool finished() const { return exited && !out.open() && !err.open(); }
};

enum class Stopping { no, timedOut, cancelled };

// Reads what is there; an end of stream closes the descriptor.
void drain(Fd& fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<size_t>(count));
            return;
        }
        if (count == 0) {
            fd.reset();
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        fd.reset();
        return;
    }
}

// A finite, non-negative span; an endless one stands for a very long time.
Clock::duration duration(double seconds) {
    const double bounded = std::isfinite(seconds) ? std::max(0.0, seconds) : 1e9;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

int pollTimeoutMs(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left + 1, 0, std::numeric_limits<int>::max()));
}

void spawn(Watch& watch, const std::filesystem::path& executable, const std::vector<std::string>& arguments,
           const std::optional<Subprocess::Environment>& environment) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw SubprocessError::launchFailed(executable, errnoText(errno));
    watch.out = Fd(outPipe[0]);
    Fd outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw SubprocessError::launchFailed(executable, errnoText(errno));
    watch.err = Fd(errPipe[0]);
    Fd errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvTexts{executable.string()};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = environmentEntries(Subprocess::resolvedEnvironment(environment));
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<char*> envp = pointers(envTexts);

    int status = posix_spawn(&watch.pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) throw SubprocessError::launchFailed(executable, errnoText(status));

    watch.pidfd = Fd(static_cast<int>(::syscall(SYS_pidfd_open, watch.pid, 0)));
    if (!watch.pidfd.open()) {
        int code = errno;
        ::kill(-watch.pid, SIGKILL);
        ::waitpid(watch.pid, nullptr, 0);
        throw SubprocessError::launchFailed(executable, "cannot watch the child process: " + errnoText(code));
    }
    ::fcntl(watch.out.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(watch.err.get(), F_SETFL, O_NONBLOCK);
}

std::int32_t reap(const Watch& watch) {
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(watch.pidfd.get()), &info, WEXITED) != 0) {
        if (errno != EINTR) return -1;
    }
    return info.si_status;
}

// Whether /proc/<pid>/stat shows a live process of the group.
bool isLiveMemberOf(pid_t group, const std::filesystem::path& procEntry) {
    std::ifstream file(procEntry / "stat");
    std::string stat;
    std::getline(file, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long memberGroup = 0;
    if (!(fields >> state >> parent >> memberGroup)) return false;
    return memberGroup == group && state != 'Z' && state != 'X';
}

// Whether a live process other than the leader is still in the leader's
// group. The leader is not reaped yet, so the group's number is still ours.
bool groupHasOthers(pid_t leader) {
    const std::string leaderName = std::to_string(leader);
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        bool isProcess = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (isProcess && name != leaderName && isLiveMemberOf(leader, entry->path())) return true;
    }
    return false;
}

// Waits for the child and its streams. At the deadline or on a stop request
// the group gets SIGTERM, and when the grace ends SIGKILL, whether the
// leader has exited or not, unless nothing of the group is left. After
// SIGKILL the streams are waited for one more grace at most: a process that
// left the group can hold them open for ever.
Stopping superviseUntilFinished(Watch& watch, Clock::time_point deadline, Clock::duration grace) {
    Stopping stopping = Stopping::no;
    bool killed = false;
    Clock::time_point phaseEnd = deadline;
    for (;;) {
        bool onlyGroupLeft = false;
        if (watch.finished()) {
            if (stopping == Stopping::no || killed || !groupHasOthers(watch.pid)) return stopping;
            onlyGroupLeft = true;
        }
        std::vector<pollfd> fds;
        if (watch.out.open()) fds.push_back({watch.out.get(), POLLIN, 0});
        if (watch.err.open()) fds.push_back({watch.err.get(), POLLIN, 0});
        if (!watch.exited) fds.push_back({watch.pidfd.get(), POLLIN, 0});
        if (stopping == Stopping::no) fds.push_back({watch.wake.get(), POLLIN, 0});
        Clock::time_point until = onlyGroupLeft ? std::min(phaseEnd, Clock::now() + kGroupCheckInterval) : phaseEnd;

        int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs(until));
        if (ready < 0 && errno != EINTR) return stopping;

        bool wakeFired = false;
        for (const pollfd& entry : fds) {
            if (entry.revents == 0) continue;
            if (entry.fd == watch.out.get()) drain(watch.out, watch.outData);
            else if (entry.fd == watch.err.get()) drain(watch.err, watch.errData);
            else if (entry.fd == watch.pidfd.get()) watch.exited = true;
            else if (entry.fd == watch.wake.get()) wakeFired = true;
        }

        auto now = Clock::now();
        if (stopping == Stopping::no && (wakeFired || now >= deadline)) {
            stopping = wakeFired ? Stopping::cancelled : Stopping::timedOut;
            ::kill(-watch.pid, SIGTERM);
            phaseEnd = now + grace;
        } else if (stopping != Stopping::no && now >= phaseEnd) {
            if (killed) return stopping;
            Log::warn(kComponent, "Subprocess: SIGTERM ignored — sending SIGKILL", {{"pid", std::to_string(watch.pid)}});
            ::kill(-watch.pid, SIGKILL);
            killed = true;
            phaseEnd = now + grace;
        }
    }
}

// Cookie-file paths and signed addresses from the arguments, and any address
// or home path, must not reach the log through a tool's error text.
std::string loggableStderrTail(const std::string& stderrText, const std::vector<std::string>& arguments) {
    size_t from = stderrText.size() > 300 ? stderrText.size() - 300 : 0;
    while (from < stderrText.size() && (static_cast<unsigned char>(stderrText[from]) & 0xC0) == 0x80) ++from;
    std::string tail = stderrText.substr(from);
    for (const std::string& argument : arguments) {
        bool looksSensitive = argument.size() > 1 && (argument.front() == '/' || argument.find("://") != std::string::npos);
        if (!looksSensitive) continue;
        for (size_t at = tail.find(argument); at != std::string::npos; at = tail.find(argument, at)) {
            tail.replace(at, argument.size(), "<redacted-argument>");
        }
    }
    return LogRedaction::scrub(tail);
}

}  // namespace

std::vector<std::string> Subprocess::toolSearchDirs() {
    return {"/usr/local/bin", "/usr/bin", Paths::toolsDir().string()};
}

Subprocess::Environment Subprocess::resolvedEnvironment(const std::optional<Environment>& environment) {
    if (environment) return *environment;
    Environment inherited;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        inherited.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    std::vector<std::string> dirs = toolSearchDirs();
    if (auto path = inherited.find("PATH"); path != inherited.end()) {
        std::string_view rest = path->second;
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view piece = rest.substr(0, colon);
            if (!piece.empty()) dirs.emplace_back(piece);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    std::set<std::string> seen;
    std::string joined;
    for (const std::string& dir : dirs) {
        if (!seen.insert(dir).second) continue;
        if (!joined.empty()) joined += ':';
        joined += dir;
    }
    inherited["PATH"] = joined;
    return inherited;
}

SubprocessResult Subprocess::run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                 double timeoutSeconds, const std::optional<Environment>& environment,
                                 std::stop_token stop) const {
    const auto start = Clock::now();
    const std::string bin = executable.filename().string();
    Log::debug(kComponent, "Subprocess launch",
               {{"bin", bin},
                {"args", std::to_string(arguments.size())},
                {"timeout", std::to_string(static_cast<long long>(timeoutSeconds))}});
    auto elapsedMs = [&] {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    auto logFailure = [&](const std::string& rendered) {
        Log::error(kComponent, "Subprocess failed", {{"bin", bin}, {"ms", elapsedMs()}, {"error", rendered}});
    };

    SubprocessResult result;
    try {
        if (stop.stop_requested()) throw platform::concurrency::CancelledError();
        Watch watch;
        watch.wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        spawn(watch, executable, arguments, environment);
        std::stop_callback onStop(stop, [fd = watch.wake.get()] {
            std::uint64_t one = 1;
            [[maybe_unused]] ssize_t ignored = ::write(fd, &one, sizeof one);
        });
        auto deadline = start + duration(timeoutSeconds);
        Stopping stopping = superviseUntilFinished(watch, deadline, duration(killGraceSeconds_));
        result.exitCode = reap(watch);
        if (stopping == Stopping::timedOut) throw SubprocessError::timedOut(executable, arguments);
        if (stopping == Stopping::cancelled) throw platform::concurrency::CancelledError();
        result.stdout = platform::unicode::repairedUTF8(watch.outData);
        result.stderr = platform::unicode::repairedUTF8(watch.errData);
    } catch (const SubprocessError& error) {
        logFailure(error.logDescription());
        throw;
    } catch (const platform::concurrency::CancelledError&) {
        logFailure("cancelled");
        throw;
    }

    if (result.exitCode != 0) {
        Log::warn(kComponent, "Subprocess non-zero exit",
                  {{"bin", bin},
                   {"exit", std::to_string(result.exitCode)},
                   {"ms", elapsedMs()},
                   {"stderr", loggableStderrTail(result.stderr, arguments)}});
    } else {
        Log::debug(kComponent, "Subprocess done",
                   {{"bin", bin},
                    {"exit", "0"},
                    {"ms", elapsedMs()},
                    {"out", std::to_string(result.stdout.size())},
                    {"err", std::to_string(result.stderr.size())}});
    }
    return result;
}

}  // namespace quillary
