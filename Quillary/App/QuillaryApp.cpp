#include "Quillary/App/QuillaryApp.hpp"

// Before any Qt header: Qt's `emit` keyword would rewrite the bus's emit.
#include "QuillaryCore/Events/EventBus.hpp"

#include <thread>

#include <QApplication>
#include <QIcon>
#include <QMetaObject>

#include "Platform/AVAudio/FFmpegLog.hpp"
#include "Platform/Concurrency/InterfaceThread.hpp"
#include "Platform/Concurrency/MainQueue.hpp"
#include "Platform/UserDefaults/UserDefaults.hpp"
#include "Quillary/App/AppDelegate.hpp"
#include "Quillary/App/MainWindow.hpp"
#include "Quillary/App/SingleInstance.hpp"
#include "Quillary/App/TerminationSignals.hpp"
#include "Quillary/App/AppMenus.hpp"
#include "Quillary/App/DesktopNotifications.hpp"
#include "Quillary/Launch/LaunchSequence.hpp"
#include "Quillary/Updates/UpdaterStart.hpp"
#include "QuillaryCore/Quillary.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryUI/Support/LinkForLog.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Navigation/AppShell.hpp"
#include "QuillaryUI/Navigation/ShellStartup.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "QuillaryUI/UpdaterSettingsBridge.hpp"
#include "QuillaryUI/Theme/Appearance.hpp"
#include "QuillaryUI/Theme/DesktopColorScheme.hpp"

namespace quillary::app::QuillaryApp {
namespace {

std::vector<std::string> argumentsOf(int argc, char** argv) { return {argv + std::min(argc, 1), argv + argc}; }

void bindMainThread(QApplication& app) {
    platform::concurrency::MainQueue::bind([&app](platform::concurrency::MainQueue::Task task) {
        QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
    });
    platform::avaudio::FFmpegLog::setSink([](const std::string& line) { Log::debug("AVAudio", line); });
    platform::avaudio::FFmpegLog::install();
}

// The desktop's preference can take half a second to read: a worker reads
// it and the answer comes back to the main thread.
std::jthread followDesktopAppearance(QApplication& app) {
    return std::jthread([&app] {
        const bool dark = ui::DesktopColorScheme::prefersDark();
        QMetaObject::invokeMethod(&app, [dark] {
            ui::AppearanceSetting::shared().set(dark ? ui::Appearance::dark : ui::Appearance::light);
        }, Qt::QueuedConnection);
    });
}

bool forwardedToRunningInstance(SingleInstance& instance, const std::vector<std::string>& links) {
    if (!instance.forwardToRunningInstance(links)) return false;
    Log::info("Lifecycle", "AppDelegate: another Quillary instance is already running — forwarding this launch and quitting");
    for (const std::string& link : links) {
        Log::info("Lifecycle", "AppDelegate: duplicate-launch forwarding deep-link to primary instance", {{"url", ui::linkForLog(link)}});
    }
    Log::info("Lifecycle", "AppDelegate: duplicate-launch forwarder exiting");
    return true;
}

ui::ShellStartup::Actions shellActions(AppDelegate& delegate, const std::function<void(bool)>& showWindow) {
    ui::ShellStartup::Actions actions;
    actions.showWindow = [showWindow] { showWindow(true); };
    actions.quit = [&delegate] { delegate.requestQuit(); };
    actions.notify = [](const QString& title, const QString& body) { DesktopNotifications::post(title, body); };
    actions.checkForUpdate = [](const Settings& settings) {
        return UpdateChecker(settings.githubRepo, Quillary::version())
            .checkForUpdate(URLSafety::redirectValidatingSession());
    };
    return actions;
}

}  // namespace

int main(int argc, char** argv, const Settings& settings) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillary");
    QApplication::setDesktopFileName("quillary");
    QApplication::setWindowIcon(QIcon(":/quillary/brand/AppLogo.svg"));
    const platform::concurrency::InterfaceThread::Binding interfaceThread;
    bindMainThread(app);
    const std::vector<std::string> links = LaunchSequence::schemeLinks(argumentsOf(argc, argv));
    SingleInstance instance;
    if (forwardedToRunningInstance(instance, links)) return 0;
    instance.listen();

    platform::userdefaults::UserDefaults defaults(Paths::userDefaultsURL());
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow* window = nullptr;
    const auto showWindow = [&window](bool activate) {
        window->show();
        if (activate) {
            window->raise();
            window->activateWindow();
        }
    };
    ui::LiveDataLoader liveData;
    // Until the data hub has loaded, the launch's own reading stands in.
    AppDelegate delegate({
        [&liveData, &settings] {
            return (liveData.isLoaded() ? liveData.settings() : settings).youtubeLinkAction;
        },
        showWindow,
        [] { QApplication::quit(); },
    });
    // Once quitting, closing the window is part of the quit, not a hide.
    MainWindow mainWindow(defaults,
                          [&liveData, &delegate] { return !delegate.isQuitting() && liveData.settings().runInBackground; },
                          [&delegate] { delegate.requestQuit(); });
    window = &mainWindow;
    mainWindow.shell().setLiveData(liveData);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &delegate, [&delegate, &liveData] {
        if (!liveData.settings().runInBackground) delegate.requestQuit();
    });
    const TerminationSignals terminationSignals([&delegate] { delegate.requestQuit(); });
    QObject::connect(&instance, &SingleInstance::linkReceived, &delegate,
                     [&delegate](const QString& link) { delegate.handleForwardedLink(link.toStdString()); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &delegate, [&showWindow] { showWindow(true); });
    auto updater = std::make_shared<PackageManagedUpdater>();
    UpdaterStart::run(updater, settings);
    mainWindow.menus().addCheckForUpdates([updater] { return updater->canCheckForUpdates(); },
                                          [] { ui::UpdaterSettingsBridge::shared().checkNow(); });
    delegate.openLinks(links);
    delegate.finishLaunching();
    ui::ShellStartup startup(mainWindow.shell(), liveData, defaults, shellActions(delegate, showWindow));
    startup.backgroundMode().followWindow(mainWindow);
    startup.run();
    // The engine chain is assembled on a worker; the queue joins the window when it is ready.
    ui::QueueController::createProduction(EventBus::shared(), &mainWindow,
                                          [&startup](std::shared_ptr<ui::QueueController> ready) {
                                              startup.queueJoined(std::move(ready));
                                          });
    mainWindow.shell().refresh();
    std::jthread appearance = followDesktopAppearance(app);
    const int status = QApplication::exec();
    platform::concurrency::MainQueue::unbind();
    return status;
}

}  // namespace quillary::app::QuillaryApp
