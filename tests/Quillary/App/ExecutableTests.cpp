// The real quillary binary, started as child processes on the offscreen
// platform in a home of their own.
#include <chrono>
#include <filesystem>
#include <thread>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int processTimeoutMs = 120'000;

// A home, data, cache, config and runtime folder for one or two launches.
// The launches never ask the release service: tests stay on this machine.
constexpr const char* offlineSettings = "update_check_enabled: false\n";

struct Home {
    testsupport::TempDir folder;

    Home() {
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
        testsupport::writeFile(folder / "data" / "Quillary" / "settings.yaml", offlineSettings);
    }
    fs::path runtime() const { return folder / "runtime"; }
    fs::path logFile() const { return folder / "cache" / "Quillary" / "logs" / "quillary.log"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(folder.path().string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((folder / "data").string()));
        env.insert("XDG_CACHE_HOME", QString::fromStdString((folder / "cache").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QPA_FONTDIR", "/usr/share/fonts/truetype/dejavu");
        return env;
    }
    void start(QProcess& process, const QStringList& arguments) const {
        process.setProcessEnvironment(environment());
        process.start(QUILLARY_EXECUTABLE, arguments);
        ASSERT_TRUE(process.waitForStarted(processTimeoutMs));
    }
    std::string log() const {
        std::error_code missing;
        return fs::exists(logFile(), missing) ? testsupport::readFile(logFile()) : std::string();
    }
};

// Waits on another process's progress, which no signal announces.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(processTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

void endPrimary(QProcess& primary) {
    primary.kill();
    primary.waitForFinished(processTimeoutMs);
}

TEST(ExecutableTest, SecondLaunchHandsItsLinkToTheFirstAndExits) {
    Home home;
    QProcess primary;
    home.start(primary, {});
    ASSERT_TRUE(eventually([&] { return fs::exists(home.runtime() / "quillary" / "instance"); })) << home.log();
    EXPECT_EQ(fs::status(home.runtime() / "quillary").permissions() & fs::perms::all, fs::perms::owner_all);

    const QString link = "quillary://youtube?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ";
    QProcess second;
    home.start(second, {link});
    ASSERT_TRUE(second.waitForFinished(processTimeoutMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(eventually([&] {
        const std::string log = home.log();
        return log.find("AppDelegate: received a deep-link forwarded from a duplicate-launch instance") !=
                   std::string::npos &&
               log.find("AppDelegate: routing youtube intake") != std::string::npos;
    })) << home.log();
    // Links are logged without their query, where tokens travel.
    EXPECT_NE(home.log().find("url=https://www.youtube.com/watch"), std::string::npos);
    EXPECT_EQ(home.log().find("dQw4w9WgXcQ"), std::string::npos);

    QProcess plain;
    home.start(plain, {});
    ASSERT_TRUE(plain.waitForFinished(processTimeoutMs));
    EXPECT_EQ(plain.exitCode(), 0);
    EXPECT_EQ(primary.state(), QProcess::Running);
    endPrimary(primary);
}

TEST(ExecutableTest, TerminationSignalQuitsThroughTheDrain) {
    Home home;
    QProcess primary;
    home.start(primary, {});
    ASSERT_TRUE(eventually([&] { return fs::exists(home.runtime() / "quillary" / "instance"); }));
    ASSERT_TRUE(eventually([&] { return home.log().find("Startup system snapshot") != std::string::npos; }));
    primary.terminate();
    ASSERT_TRUE(primary.waitForFinished(processTimeoutMs));
    EXPECT_EQ(primary.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(primary.exitCode(), 0);
    const std::string log = home.log();
    const auto requested = log.find("AppDelegate: applicationShouldTerminate — requesting graceful queue drain");
    const auto complete = log.find("AppDelegate: graceful queue drain complete — terminating");
    ASSERT_NE(requested, std::string::npos) << log;
    ASSERT_NE(complete, std::string::npos) << log;
    EXPECT_LT(requested, complete);
}

TEST(ExecutableTest, SnapshotModeWritesEachPictureInBothAppearances) {
    Home home;
    QProcess snapshot;
    const fs::path out = home.folder / "pictures" / "new";
    // A home without a data folder: the pictures must not make one.
    fs::remove_all(home.folder / "data" / "Quillary");
    home.start(snapshot, {"--snapshot", QString::fromStdString(out.string())});
    ASSERT_TRUE(snapshot.waitForFinished(processTimeoutMs));
    EXPECT_EQ(snapshot.exitCode(), 0) << snapshot.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(snapshot.readAllStandardOutput());
    const std::vector<const char*> names{"shell-light.png", "shell-dark.png", "queue-light.png", "queue-dark.png",
                                         "command-palette-light.png", "command-palette-dark.png"};
    QStringList expected;
    for (const char* name : names) expected << "snapshot written: " + QString::fromStdString((out / name).string());
    EXPECT_EQ(printed.split('\n', Qt::SkipEmptyParts), expected);
    for (const char* name : names) {
        const QImage picture(QString::fromStdString((out / name).string()), "PNG");
        EXPECT_EQ(picture.size(), QSize(2400, 1600)) << name;
    }
    EXPECT_FALSE(fs::exists(home.folder / "data" / "Quillary")) << "the snapshot mode opens no data";
    EXPECT_FALSE(fs::exists(home.folder / "cache" / "Quillary" / "logs")) << "the snapshot mode runs no migration";
}

TEST(ExecutableTest, SnapshotIntoAFileFailsWithTheErrorLine) {
    Home home;
    testsupport::writeFile(home.folder / "taken", "x");
    QProcess snapshot;
    const QString path = QString::fromStdString((home.folder / "taken").string());
    home.start(snapshot, {"--snapshot", path});
    ASSERT_TRUE(snapshot.waitForFinished(processTimeoutMs));
    EXPECT_EQ(snapshot.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(snapshot.readAllStandardError())
                    .contains("error: cannot create output directory '" + path + "': "));
    EXPECT_TRUE(snapshot.readAllStandardOutput().isEmpty());
}

TEST(ExecutableTest, FirstLaunchMovesTheFormerDataFolderInTheTemporaryHome) {
    Home home;
    fs::remove_all(home.folder / "data" / "Quillary");
    testsupport::writeFile(home.folder / "data" / "Palimer" / "settings.yaml", std::string(offlineSettings));
    QProcess primary;
    home.start(primary, {});
    ASSERT_TRUE(eventually([&] { return fs::exists(home.runtime() / "quillary" / "instance"); }));
    EXPECT_FALSE(fs::exists(home.folder / "data" / "Palimer"));
    EXPECT_EQ(testsupport::readFile(home.folder / "data" / "Quillary" / "settings.yaml"), offlineSettings);
    endPrimary(primary);
    const QString console = QString::fromUtf8(primary.readAllStandardError());
    EXPECT_TRUE(console.contains("AppDataMigration (dir): movedAtomically")) << console.toStdString();
    EXPECT_TRUE(console.contains("OneOffBackfillMigration: upgraded 0 legacy one-off(s)"));
    EXPECT_NE(home.log().find("Localisation: resolved UI language at launch"), std::string::npos);
}

}  // namespace
