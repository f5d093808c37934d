// The wake and low-power signals over D-Bus, against stand-ins for logind and
// power-profiles-daemon on a private session bus: each test runs again in a
// child process inside dbus-run-session.
#include <cstdlib>
#include <filesystem>
#include <future>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

#include "QuillaryPro/Automation/LogindWakeSignal.hpp"
#include "QuillaryPro/Automation/LowPowerMode.hpp"
#include "QuillaryPro/Automation/MonotonicTimer.hpp"
#include "QuillaryPro/Automation/SuspendGapWakeSignal.hpp"

namespace quillary::pro {
namespace {

using namespace std::chrono_literals;

bool insidePrivateBus() {
    if (std::getenv("QUILLARY_PRIVATE_BUS") == nullptr) return false;
    if (const char* bus = std::getenv("QUILLARY_TEST_SESSION_BUS")) setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    return true;
}

int runInPrivateBus(const std::string& testName) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "unset DBUS_SESSION_BUS_ADDRESS; QUILLARY_PRIVATE_BUS=1 dbus-run-session -- '" + self +
                                "' --gtest_filter='" + testName + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Runs the body in the child; in the parent, answers the child's verdict.
#define RUN_ON_PRIVATE_BUS()                                                        \
    if (!insidePrivateBus()) {                                                      \
        if (std::system("command -v dbus-run-session >/dev/null") != 0) GTEST_SKIP(); \
        EXPECT_EQ(runInPrivateBus(currentTestName()), 0);                           \
        return;                                                                     \
    }

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "QuillaryProTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Answers Properties.Get for the active profile.
class FakePowerProfiles : public QDBusVirtualObject {
public:
    explicit FakePowerProfiles(QString profile) : profile_(std::move(profile)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Get") return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(profile_))));
        return true;
    }

private:
    QString profile_;
};

// The blocking read on a worker, while this thread serves the stand-in.
bool lowPowerModeWhileServing(const QDBusConnection& bus) {
    std::future<bool> answer = std::async(std::launch::async, [&bus] { return LowPowerMode::isOn(bus); });
    while (answer.wait_for(0ms) != std::future_status::ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return answer.get();
}

TEST(LowPowerModeTest, ThePowerSaverProfileIsLowPowerAndNoDaemonIsOff) {
    RUN_ON_PRIVATE_BUS();
    application();
    const QDBusConnection client = QDBusConnection::sessionBus();
    EXPECT_FALSE(lowPowerModeWhileServing(client));  // no daemon on the bus

    for (const auto& [profile, expected] : std::vector<std::pair<QString, bool>>{{"power-saver", true}, {"balanced", false}}) {
        QDBusConnection daemon = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "daemon-" + profile);
        FakePowerProfiles object(profile);
        ASSERT_TRUE(daemon.registerVirtualObject("/net/hadess/PowerProfiles", &object));
        ASSERT_TRUE(daemon.registerService("net.hadess.PowerProfiles"));
        EXPECT_EQ(lowPowerModeWhileServing(client), expected) << profile.toStdString();
        daemon.unregisterService("net.hadess.PowerProfiles");
        daemon.unregisterObject("/net/hadess/PowerProfiles");
        QDBusConnection::disconnectFromBus("daemon-" + profile);
    }
}

TEST(LogindWakeSignalTest, OnlyTheResumeReportsAWake) {
    RUN_ON_PRIVATE_BUS();
    application();
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "logind");
    const QDBusConnection client = QDBusConnection::sessionBus();
    EXPECT_FALSE(LogindWakeSignal::isAvailable(client));
    ASSERT_TRUE(logind.registerService(LogindWakeSignal::service));
    ASSERT_TRUE(LogindWakeSignal::isAvailable(client));

    std::promise<void> woke;
    std::atomic<int> wakes{0};
    LogindWakeSignal signal(client, [&] {
        if (wakes++ == 0) woke.set_value();
    });
    ASSERT_TRUE(signal.isConnected());
    auto prepare = [&logind](bool goingToSleep) {
        QDBusMessage message =
            QDBusMessage::createSignal(LogindWakeSignal::path, LogindWakeSignal::interface, "PrepareForSleep");
        message << goingToSleep;
        ASSERT_TRUE(logind.send(message));
    };
    prepare(true);
    prepare(false);
    // This thread serves the stand-in's connection until the wake arrives.
    std::future<void> arrived = woke.get_future();
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (arrived.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(arrived.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(wakes, 1);
}

TEST(SuspendGapWakeSignalTest, AGrowingGapBetweenTheClocksIsAWake) {
    std::atomic<std::int64_t> gapSeconds{100};
    int wakes = 0;
    SuspendGapWakeSignal signal([&wakes] { ++wakes; }, [&] { return std::chrono::nanoseconds(gapSeconds * 1'000'000'000); },
                                std::nullopt);
    const std::vector<std::pair<std::int64_t, int>> steps{{100, 0}, {104, 0}, {3700, 1}, {3700, 1}, {3706, 2}};
    for (const auto& [gap, expected] : steps) {
        gapSeconds = gap;
        signal.check();
        EXPECT_EQ(wakes, expected) << gap;
    }
    EXPECT_GE(SuspendGapWakeSignal::systemGap().count(), 0);
}

TEST(MonotonicTimerTest, ANewScheduleReplacesThePendingOne) {
    std::promise<void> fired;
    std::atomic<int> fires{0};
    MonotonicTimer timer([&] {
        if (fires++ == 0) fired.set_value();
    });
    timer.schedule(std::chrono::hours(1));
    timer.schedule(0s);  // replaces the hour
    ASSERT_EQ(fired.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(fires, 1);
}

}  // namespace
}  // namespace quillary::pro
