#pragma once

// The core's queue headers first: Qt's `emit` keyword must not reach them.
#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/QueueRunner.hpp"

namespace quillary::ui::testing {
// Defined before Qt's `emit` keyword exists.
inline void publish(EventBus& bus, const Event& event) { bus.emit(event); }
}  // namespace quillary::ui::testing

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

#include <QCoreApplication>

#include "Platform/Concurrency/InterfaceThread.hpp"
#include "Platform/Concurrency/MainQueue.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryUI/Screens/Queue/QueueController.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui::testing {

// Holds the downloads of a run until the test lets them through, and counts
// how many are held at once: the episodes in flight. A released download
// fails for good, so its episode leaves the queue and the next is claimed.
class DownloadGate : public EpisodeDownloader {
public:
    std::filesystem::path download(const Episode& episode, std::stop_token stop) const override {
        std::unique_lock guard(lock_);
        ++held_;
        maxHeld_ = std::max(maxHeld_, held_);
        changed_.notify_all();
        changed_.wait(guard, stop, [&] { return permits_ > 0; });
        --held_;
        changed_.notify_all();
        if (permits_ == 0) throw PipelineError::cancelled("held download of " + episode.guid + " stopped");
        --permits_;
        throw PipelineError::permanent("held download of " + episode.guid + " let go");
    }
    void release(int count) {
        std::lock_guard guard(lock_);
        permits_ += count;
        changed_.notify_all();
    }
    int held() const {
        std::lock_guard guard(lock_);
        return held_;
    }
    int maxHeld() const {
        std::lock_guard guard(lock_);
        return maxHeld_;
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable_any changed_;
    mutable int held_ = 0;
    mutable int maxHeld_ = 0;
    mutable int permits_ = 0;
};

class UnusedTranscriber : public Transcriber {
public:
    TranscriptionResult transcribe(const std::filesystem::path&, const std::optional<std::string>&,
                                   std::stop_token) override {
        throw PipelineError::permanent("the queue tests never transcribe");
    }
};

class UnusedOCR : public ImageOCRProcessor {
public:
    std::string process(const Episode&, const std::filesystem::path&, std::stop_token) const override {
        throw PipelineError::permanent("the queue tests never read images");
    }
};

// A controller over a real state.sqlite in the test's data folder, with the
// interface thread bound for the whole test: any SQL the controller ran on
// it would throw. Database set-up and checks run on another thread.
class QueueControllerTest : public LiveDataTest {
protected:
    template <typename Work>
    auto offThread(Work work) {
        return std::async(std::launch::async, std::move(work)).get();
    }

    QueueControllerTest() {
        platform::concurrency::MainQueue::bind([](platform::concurrency::MainQueue::Task task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        });
        Settings settings;
        // The shared disk of the test machine must not decide the runs.
        settings.diskGuardEnabled = false;
        SettingsStore::save(settings, Paths::settingsURL());
        offThread([this] { store(); });
        interfaceThread = std::make_unique<platform::concurrency::InterfaceThread::Binding>();
    }
    ~QueueControllerTest() override {
        if (controller) {
            controller->stop();
            controller.reset();
        }
        interfaceThread.reset();
        platform::concurrency::MainQueue::unbind();
        // Tasks posted for the gone controller and runner end harmlessly here.
        QCoreApplication::processEvents();
    }

    void add(const std::vector<Episode>& episodes) {
        offThread([&] { addEpisodes(episodes); });
    }
    // "a", "b" … pending in show `slug`, oldest first.
    void addPending(const std::vector<std::string>& guids, const std::string& slug = "show") {
        std::vector<Episode> episodes;
        for (std::size_t i = 0; i < guids.size(); ++i) {
            episodes.push_back(episode(guids[i], slug, "pending", "2024-01-0" + std::to_string(i + 1) + "T00:00:00+00:00"));
        }
        add(episodes);
    }
    std::string statusOf(const std::string& guid) {
        return offThread([&] { return store().episodes().episode(guid)->statusText; });
    }

    QueueController::Parts parts() {
        return {offThread([this] { return store(); }),
                QueueRunner::openReader(Paths::stateDatabaseURL()),
                gate,
                std::make_shared<UnusedTranscriber>(),
                std::make_shared<UnusedOCR>(),
                std::make_shared<MarkdownLibraryWriter>(dir / "out", Sidecars{}, std::vector<std::filesystem::path>{}),
                nullptr,
                true};
    }
    QueueController& make(QueueController::Parts made) {
        controller = std::make_shared<QueueController>(bus, std::move(made), [this] { return clock(); });
        return *controller;
    }
    QueueController& make() { return make(parts()); }

    std::vector<std::string> ids(const std::vector<QueueItem>& rows) const {
        std::vector<std::string> found;
        for (const QueueItem& row : rows) found.push_back(row.id);
        return found;
    }
    bool showsItems(const std::vector<std::string>& expected) {
        return waitFor([&] { return ids(controller->items()) == expected; });
    }
    bool showsDeferred(const std::vector<std::string>& expected) {
        return waitFor([&] { return ids(controller->deferredItems()) == expected; });
    }
    const QueueItem& row(const std::string& guid) const {
        const auto& rows = controller->items();
        return *std::find_if(rows.begin(), rows.end(), [&](const QueueItem& item) { return item.id == guid; });
    }

    EventBus bus;
    std::shared_ptr<DownloadGate> gate = std::make_shared<DownloadGate>();
    // The controller's clock: the scripted times in turn, then `now`.
    std::chrono::system_clock::time_point clock() {
        if (scriptedTimes.empty()) return now;
        const auto next = scriptedTimes.front();
        scriptedTimes.erase(scriptedTimes.begin());
        return next;
    }
    std::int64_t countWithStatus(const std::string& status) {
        return offThread([&] { return store().episodes().episodeCountByStatus()[status]; });
    }
    std::vector<QVariantMap> posted(const QString& name) const {
        std::vector<QVariantMap> found;
        for (const auto& [postedName, info] : notifications) {
            if (postedName == name) found.push_back(info);
        }
        return found;
    }

    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::vector<std::chrono::system_clock::time_point> scriptedTimes;
    std::shared_ptr<QueueController> controller;
    std::unique_ptr<platform::concurrency::InterfaceThread::Binding> interfaceThread;
};

}  // namespace quillary::ui::testing
