#include "QuillaryCore/Tools/Subprocess.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

std::filesystem::path script(const TempDir& dir, const std::string& name, const std::string& body) {
    auto path = dir / name;
    testsupport::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::vector<LogLine> linesWithMessage(const std::string& message) {
    std::vector<LogLine> found;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.message == message) found.push_back(line);
    }
    return found;
}

std::string contextValue(const LogLine& line, const std::string& key) {
    for (const auto& [k, v] : line.context) {
        if (k == key) return v;
    }
    return "<missing>";
}

// Gone, or a zombie waiting for a reaper that is not ours.
bool processIsGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty()) return true;
    auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
}

constexpr double kShortGrace = 0.3;

// Kills what a test left running, so a failing test leaves nothing behind.
void killIfRunning(pid_t pid) {
    if (pid > 0 && !processIsGone(pid)) ::kill(pid, SIGKILL);
}

void waitUntilGone(pid_t pid) {
    for (int i = 0; i < 300 && !processIsGone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

pid_t pidFrom(const std::filesystem::path& file) {
    for (int i = 0; i < 300 && readFile(file).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return static_cast<pid_t>(std::atoi(readFile(file).c_str()));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Subprocess, DrainsMegabytesOnBothStreamsAtOnce) {
    TempDir dir;
    auto tool = script(dir, "noisy",
                       "(yes out | head -c 3000000) &\n(yes err | head -c 2500000 >&2) &\nwait\nexit 0");
    SubprocessResult result = Subprocess().run(tool, {}, 60);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdout.size(), 3000000u);
    EXPECT_EQ(result.stderr.size(), 2500000u);
    EXPECT_EQ(result.stdout.substr(0, 8), "out\nout\n");
}

TEST(Subprocess, NonZeroExitIsAResultAndItsLogLineKeepsArgumentsOut) {
    TempDir dir;
    const std::string cookies = (dir / "cookies.txt").string();
    auto tool = script(dir, "failing",
                       "i=0; while [ $i -lt 40 ]; do printf 'padding-line\\n' >&2; i=$((i+1)); done\n"
                       "echo \"cannot read $2 for $4\" >&2\nexit 3");
    SubprocessResult result =
        Subprocess().run(tool, {"--cookies", cookies, "--url", "https://cdn.example.com/a?sig=secret"}, 30);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.stderr.find(cookies), std::string::npos);

    auto lines = linesWithMessage("Subprocess non-zero exit");
    ASSERT_FALSE(lines.empty());
    const LogLine& line = lines.back();
    EXPECT_EQ(line.level, LogLevel::warn);
    EXPECT_EQ(contextValue(line, "bin"), "failing");
    EXPECT_EQ(contextValue(line, "exit"), "3");
    const std::string tail = contextValue(line, "stderr");
    EXPECT_LE(tail.size(), 300u);
    EXPECT_EQ(tail.find(cookies), std::string::npos);
    EXPECT_EQ(tail.find("sig=secret"), std::string::npos);
    EXPECT_NE(tail.find("cannot read"), std::string::npos);
}

TEST(Subprocess, ChildThatIgnoresSigtermIsKilledWhenTheGraceEnds) {
    TempDir dir;
    auto tool = script(dir, "stubborn", "trap '' TERM\necho started\nwhile :; do sleep 0.05; done");
    auto start = std::chrono::steady_clock::now();
    try {
        Subprocess(kShortGrace).run(tool, {"--token", "hidden"}, 0.3);
        FAIL() << "expected a time-out";
    } catch (const SubprocessError& error) {
        EXPECT_EQ(error.kind(), SubprocessError::Kind::timedOut);
        EXPECT_EQ(error.executable(), tool);
        EXPECT_EQ(error.arguments(), (std::vector<std::string>{"--token", "hidden"}));
    }
    EXPECT_GE(secondsSince(start), 0.3 + kShortGrace);
    EXPECT_FALSE(linesWithMessage("Subprocess: SIGTERM ignored — sending SIGKILL").empty());
    auto failed = linesWithMessage("Subprocess failed");
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(contextValue(failed.back(), "error"), "timedOut(stubborn, 2 arguments)");
}

TEST(Subprocess, TimeOutStopsTheWholeProcessGroupAtOnce) {
    TempDir dir;
    const auto pidFile = dir / "grandchild.pid";
    auto tool = script(dir, "parent",
                       "sleep 1000 >/dev/null 2>&1 &\necho $! > '" + pidFile.string() + "'\nwhile :; do sleep 0.05; done");
    const auto before = linesWithMessage("Subprocess: SIGTERM ignored — sending SIGKILL").size();
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Subprocess().run(tool, {}, 0.5), SubprocessError);
    EXPECT_LT(secondsSince(start), 4.0);
    EXPECT_EQ(linesWithMessage("Subprocess: SIGTERM ignored — sending SIGKILL").size(), before);

    pid_t grandchild = std::atoi(readFile(pidFile).c_str());
    ASSERT_GT(grandchild, 0);
    for (int i = 0; i < 200 && !processIsGone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(processIsGone(grandchild));
}

TEST(Subprocess, MissingExecutableFailsToLaunch) {
    TempDir dir;
    try {
        Subprocess().run(dir / "no-such-tool", {}, 5);
        FAIL() << "expected launchFailed";
    } catch (const SubprocessError& error) {
        EXPECT_EQ(error.kind(), SubprocessError::Kind::launchFailed);
        EXPECT_NE(std::string(error.what()).find("no-such-tool"), std::string::npos);
    }
}

TEST(Subprocess, InvalidUtf8BecomesReplacementCharacters) {
    TempDir dir;
    auto tool = script(dir, "bytes", "printf 'a\\377b'\nprintf '\\300' >&2");
    SubprocessResult result = Subprocess().run(tool, {}, 10);
    EXPECT_EQ(result.stdout, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(result.stderr, "\xEF\xBF\xBD");
}

TEST(Subprocess, GivenEnvironmentIsPassedExactly) {
    SubprocessResult result = Subprocess().run("/usr/bin/env", {}, 10, Subprocess::Environment{{"ONLY", "this"}});
    EXPECT_EQ(result.stdout, "ONLY=this\n");
}

TEST(Subprocess, InheritedSearchPathGetsTheToolFoldersFirst) {
    const char* saved = std::getenv("PATH");
    std::string original = saved ? saved : "";
    setenv("PATH", "/usr/bin::/usr/local/bin:/opt/x", 1);
    auto environment = Subprocess::resolvedEnvironment(std::nullopt);
    setenv("PATH", original.c_str(), 1);
    EXPECT_EQ(environment["PATH"], "/usr/local/bin:/usr/bin:" + (Paths::userDataDir() / "bin").string() + ":/opt/x");
    EXPECT_EQ(environment["HOME"], std::getenv("HOME"));
}

TEST(Subprocess, CancellationStopsTheChild) {
    TempDir dir;
    auto tool = script(dir, "sleeper", "exec sleep 30");
    std::stop_source source;
    auto start = std::chrono::steady_clock::now();
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        source.request_stop();
    });
    EXPECT_THROW(Subprocess().run(tool, {}, 60, std::nullopt, source.get_token()), platform::concurrency::CancelledError);
    EXPECT_LT(secondsSince(start), 4.0);
}

// The leader exits on SIGTERM at once; what it started ignores SIGTERM and
// holds neither stream, so only a SIGKILL to the group can end it.
TEST(Subprocess, GrandchildThatIgnoresSigtermDiesWithTheStoppedRun) {
    for (bool cancel : {false, true}) {
        TempDir dir;
        const auto pidFile = dir / "grandchild.pid";
        auto tool = script(dir, "parent",
                           "(trap '' TERM; exec sleep 60) >/dev/null 2>&1 &\necho $! > '" + pidFile.string() +
                               "'\nwait");
        std::stop_source source;
        std::jthread canceller;
        if (cancel) {
            canceller = std::jthread([&] {
                pidFrom(pidFile);
                source.request_stop();
            });
        }
        EXPECT_ANY_THROW(Subprocess(kShortGrace).run(tool, {}, cancel ? 60 : 0.3, std::nullopt, source.get_token()));
        pid_t grandchild = pidFrom(pidFile);
        ASSERT_GT(grandchild, 0);
        waitUntilGone(grandchild);
        EXPECT_TRUE(processIsGone(grandchild)) << (cancel ? "cancelled" : "timed-out") << " run left its grandchild";
        killIfRunning(grandchild);
    }
}

// A grandchild that left the group with setsid escapes the SIGKILL and keeps
// standard output open; the run must still end, not wait for it.
TEST(Subprocess, EscapedGrandchildHoldingStdoutDoesNotHoldTheRun) {
    TempDir dir;
    const auto pidFile = dir / "escaped.pid";
    auto tool = script(dir, "parent",
                       "setsid sh -c 'echo $$ > \"" + pidFile.string() + "\"; exec sleep 10' &\n"
                       "trap '' TERM\nwhile :; do sleep 0.05; done");
    EXPECT_THROW(Subprocess(kShortGrace).run(tool, {}, 0.3), SubprocessError);
    pid_t escaped = pidFrom(pidFile);
    ASSERT_GT(escaped, 0);
    EXPECT_FALSE(processIsGone(escaped)) << "the run waited until the escaped grandchild ended";
    killIfRunning(escaped);
    waitUntilGone(escaped);
}
