// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"

#include <cstdio>
#include <cstdlib>

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Knowledge/KnowledgeHub.hpp"
#include "QuillaryCore/Pipeline/Engines/InstagramImageOCRProcessor.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Pipeline/Engines/URLSessionDownloader.hpp"
#include "QuillaryCore/Pipeline/Engines/YtDlpAudioHook.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/WatchlistStore.hpp"
#include "QuillaryCore/Tools/BinaryManager.hpp"
#include "QuillaryCore/Tools/Hardware.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Screens/Queue/TranscriptionChain.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "QueueController";
constexpr double kYtDlpTimeoutSeconds = 1800;

[[noreturn]] void stopProgram(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

struct OpenedLibrary {
    StateStore store;
    std::optional<StateReader> reader;
    bool available;
};

OpenedLibrary openLibrary() {
    const std::filesystem::path path = Paths::stateDatabaseURL();
    try {
        StateStore store(path, true);
        StateReader reader = QueueRunner::openReader(path);
        Log::info(kComponent, "QueueController: opened production state DB", {{"path", path.string()}});
        return {store, reader, true};
    } catch (const std::exception&) {
        Log::error(kComponent, "QueueController: production state DB unavailable — queue disabled (no data written)",
                   {{"path", path.string()}});
        AppNotificationCenter::shared().post("quillaryStateStoreUnavailable", {});
    }
    try {
        return {StateStore::inMemory(), std::nullopt, false};
    } catch (const std::exception&) {
        stopProgram("QueueController: cannot open any SQLite database");
    }
}

std::optional<Settings> readSettings() {
    try {
        return SettingsStore::load(Paths::settingsURL(), false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<MarkdownLibraryWriter> libraryWriter(const std::optional<Settings>& settings) {
    if (!settings) {
        Sidecars srtOnly;
        srtOnly.srt = true;
        return std::make_shared<MarkdownLibraryWriter>(Paths::expandingTilde(Settings::defaultOutputRoot), srtOnly,
                                                       std::vector<std::filesystem::path>{});
    }
    Sidecars sidecars = Sidecars::from(*settings);
    sidecars.okf = sidecars.okf || settings->defaultExportFormat == "okf";
    sidecars.vtt = sidecars.vtt || settings->defaultExportFormat == "vtt";
    sidecars.csv = sidecars.csv || settings->defaultExportFormat == "csv";
    // The folder the user chose, never the data folder.
    return std::make_shared<MarkdownLibraryWriter>(Paths::expandingTilde(settings->outputRoot), sidecars,
                                                   KnowledgeHub::exportRoots(settings->exportRoot,
                                                                             settings->obsidianVaultPath,
                                                                             settings->obsidianVaultName,
                                                                             settings->knowledgeHubRoot));
}

// What yt-dlp reported of a single link or file names its row and its show.
void applyLocalMetadata(StateStore& store, const std::string& guid, const std::string& showSlug,
                                         const ResolvedMedia& media) {
    if (!guid.starts_with("local:")) return;
    const std::string title = media.title.empty() ? media.uploader : media.title;
    if (!title.empty()) {
        try {
            store.episodes().updateEpisodeTitle(guid, title);
        } catch (const std::exception&) {
            // The row keeps its provisional title.
        }
    }
    auto present = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    try {
        WatchlistStore(Watchlist{}).updateMetadata(
            showSlug, RefreshedMetadata{present(title), present(media.uploader), present(media.thumbnail), std::nullopt},
            Paths::watchlistURL());
    } catch (const std::exception&) {
        // The followed show keeps what it had.
    }
    AppNotificationCenter::shared().post("quillary.refreshAll", {});
}

}  // namespace

QueueController::Parts QueueController::assembleProduction() {
    OpenedLibrary library = openLibrary();
    const std::filesystem::path mediaDir = Paths::mediaDir();
    const std::optional<Settings> settings = readSettings();

    const EngineSettings engines = EngineSettings::from(settings);
    const TranscriptionChainPlan plan =
        TranscriptionChainPlan::decide(engines, Hardware::chipTier(Hardware::cpuBrandString()), Hardware::unifiedMemoryGB());
    plan.log();

    StateStore store = library.store;
    YouTubeAudioHook hook = YtDlpAudioHook::make(
        mediaDir, BinaryManager(Paths::toolsDir()), Subprocess{}, kYtDlpTimeoutSeconds,
        [store](const std::string& guid, const std::string& showSlug, const ResolvedMedia& media) mutable {
            applyLocalMetadata(store, guid, showSlug, media);
        });
    return Parts{library.store,
                 library.reader,
                 std::make_shared<URLSessionDownloader>(mediaDir, URLSafety::redirectValidatingSession(), std::move(hook)),
                 TranscriptionChain::build(plan, engines),
                 std::make_shared<InstagramImageOCRProcessor>(VisionOCR{}, std::vector<std::string>{"en-US", "de-DE"}),
                 libraryWriter(settings),
                 TranscriptionChain::diarizer(),
                 library.available};
}

void QueueController::createProduction(EventBus& bus, QObject* context,
                                       std::function<void(std::shared_ptr<QueueController>)> ready) {
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([target, &bus, ready = std::move(ready)] {
        auto parts = std::make_shared<Parts>(assembleProduction());
        if (target.isNull()) return;
        QMetaObject::invokeMethod(
            target.data(), [&bus, ready, parts] { ready(std::make_shared<QueueController>(bus, std::move(*parts))); },
            Qt::QueuedConnection);
    });
}

}  // namespace quillary::ui
