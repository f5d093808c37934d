#include "QuillaryUI/Navigation/WatchlistScanController.hpp"

#include <map>

#include <QMetaObject>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"
#include "QuillaryUI/Support/EventBusPublish.hpp"

namespace quillary::ui {

WatchlistScanController::WatchlistScanController(WatchlistViewModel& model, Services services, QObject* parent)
    : QObject(parent), model_(model), services_(std::move(services)), tasks_(std::make_unique<BackgroundTasks>()) {
    if (!services_.publish) services_.publish = publishOnEventBus;
    if (!services_.showError) {
        services_.showError = [](const std::string& title, const std::string& detail) {
            AppNotificationCenter::shared().post(
                showErrorNotification,
                {{"title", QString::fromStdString(title)}, {"detail", QString::fromStdString(detail)}});
        };
    }
}

// The workers post to this object; they must be gone before it is.
WatchlistScanController::~WatchlistScanController() {
    fullScanStop_.request_stop();
    tasks_->waitForDone();
}

WatchlistScan::Inputs WatchlistScanController::inputs(std::vector<WatchTerm> terms) const {
    const Settings settings = services_.settings ? services_.settings() : Settings{};
    WatchlistScan::Inputs in;
    in.databaseURL = services_.databaseURL.empty() ? Paths::stateDatabaseURL() : services_.databaseURL;
    in.dataFolder = services_.dataFolder.empty() ? Paths::userDataDir() : services_.dataFolder;
    in.outputRoot = Paths::expandingTilde(settings.outputRoot);
    in.terms = std::move(terms);
    for (const WatchTerm& term : settings.keywordWatch) in.keptTermIDs.push_back(term.id);
    return in;
}

void WatchlistScanController::onMain(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void WatchlistScanController::runFull(std::optional<std::vector<WatchTerm>> terms, std::function<void()> finished) {
    std::vector<WatchTerm> list = terms ? std::move(*terms)
                                        : (services_.settings ? services_.settings() : Settings{}).keywordWatch;
    if (!WatchlistScan::anyEnabled(list)) {
        if (finished) finished();
        return;
    }
    if (model_.isScanning) {
        Log::debug("Watchlist", "Watchlist: scan already running — skipping duplicate");
        if (finished) finished();
        return;
    }
    model_.isScanning = true;
    model_.scanStartedAt = Event::nowISO();
    model_.scanTotal = 0;
    model_.scanDone = 0;
    fullScanStop_ = std::stop_source();
    model_.scanCancel = [stop = fullScanStop_]() mutable { stop.request_stop(); };
    emit modelChanged();
    WatchlistScan::Progress progress;
    progress.total = [this](std::int64_t total) {
        onMain([this, total] {
            model_.scanTotal = total;
            emit modelChanged();
        });
    };
    progress.done = [this](std::int64_t done) {
        onMain([this, done] {
            model_.scanDone = done;
            emit modelChanged();
        });
    };
    tasks_->run(
        this,
        [in = inputs(list), progress, stop = fullScanStop_.get_token()] {
            return WatchlistScan::runFull(in, progress, stop);
        },
        [this, list, finished](WatchlistScan::Result result) {
            applyFull(result, list);
            if (finished) finished();
        });
}

// A library that could not be opened says so and leaves the list as it
// was: an empty list would read as "no hits".
void WatchlistScanController::applyFull(const WatchlistScan::Result& result, const std::vector<WatchTerm>& terms) {
    model_.scanCancel = nullptr;
    model_.isScanning = false;
    if (!result.opened) {
        services_.showError(L("Keyword scan failed").toStdString(),
                            L("Quillary couldn't open its library database, so no transcripts were scanned.")
                                .toStdString());
        emit modelChanged();
        return;
    }
    model_.hits = result.all;
    if (result.inserted.empty()) {
        Log::info("Watchlist", "Watchlist: scan complete — no new hits");
    } else {
        Log::info("Watchlist", "Watchlist: backfill/scan complete",
                  {{"newHits", std::to_string(result.inserted.size())}});
        report(result.inserted, terms);
    }
    emit modelChanged();
}

void WatchlistScanController::runForNewTranscript(const std::string& guid, std::function<void()> finished) {
    const std::vector<WatchTerm> terms = (services_.settings ? services_.settings() : Settings{}).keywordWatch;
    if (!WatchlistScan::anyEnabled(terms)) {
        if (finished) finished();
        return;
    }
    tasks_->run(
        this, [in = inputs(terms), guid] { return WatchlistScan::runForEpisode(in, guid); },
        [this, guid, terms, finished](std::vector<WatchlistHitRow> hits) {
            if (!hits.empty()) {
                Log::info("Watchlist", "Watchlist: new-transcript scan matched",
                          {{"guid", guid}, {"newHits", std::to_string(hits.size())}});
                std::vector<WatchlistHitRow> all = hits;
                all.insert(all.end(), model_.hits.begin(), model_.hits.end());
                model_.hits = std::move(all);
                report(hits, terms);
                emit modelChanged();
            }
            if (finished) finished();
        });
}

void WatchlistScanController::report(const std::vector<WatchlistHitRow>& hits, const std::vector<WatchTerm>& terms) {
    std::map<std::string, std::string> labels;
    for (const WatchTerm& term : terms) labels.emplace(term.id, term.term);
    for (const WatchlistHitRow& hit : hits) {
        const auto label = labels.find(hit.termID);
        std::string showTitle = "—";
        if (hit.showSlug && !hit.showSlug->empty()) {
            const auto title = model_.showTitleBySlug.find(*hit.showSlug);
            showTitle = title == model_.showTitleBySlug.end() ? *hit.showSlug : title->second;
        }
        if (services_.seedKeywordHit) {
            services_.seedKeywordHit("keywordhit-" + hit.id, label == labels.end() ? hit.termID : label->second,
                                     showTitle, hit.snippet);
        }
        Event event(EventType::keywordMatch, hit.showSlug, hit.episodeGuid,
                    JSONValue::Object{{"term_id", hit.termID}, {"snippet", hit.snippet}});
        onMain([publish = services_.publish, event] { publish(event); });
    }
}

}  // namespace quillary::ui
