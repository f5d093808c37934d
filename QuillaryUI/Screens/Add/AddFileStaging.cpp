#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"

#include <algorithm>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Ingest/LocalIngestService.hpp"
#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationNames.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "Add";

using MediaType = IngestCandidate::MediaType;

// The classifier's extensions keep their dot: ".mp3" gives "*.mp3".
QString extensionsPattern(const std::set<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& extension : extensions) patterns << "*" + QString::fromStdString(extension);
    return patterns.join(' ');
}

}  // namespace

AddFileStaging::AddFileStaging(Importer importer, QObject* parent) : QObject(parent), importer_(std::move(importer)) {}

int AddFileStaging::readyCount() const {
    return int(std::count_if(staged_.begin(), staged_.end(), [](const auto& c) { return c.isIngestable(); }));
}

int AddFileStaging::selectedReadyCount() const {
    return int(std::count_if(staged_.begin(), staged_.end(), [this](const auto& c) { return isTicked(c); }));
}

bool AddFileStaging::isTicked(const IngestCandidate& candidate) const {
    return candidate.isIngestable() && selectedIDs_.contains(candidate.id());
}

void AddFileStaging::stage(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) return;
    std::set<std::string> excluding;
    for (const IngestCandidate& candidate : staged_) excluding.insert(candidate.id());
    const std::vector<IngestCandidate> added = IngestCandidateClassifier::classify(urls, excluding);
    if (added.empty()) return;
    int ingestable = 0;
    for (const IngestCandidate& candidate : added) {
        staged_.push_back(candidate);
        if (!candidate.isIngestable()) continue;
        selectedIDs_.insert(candidate.id());
        ++ingestable;
    }
    error_.reset();
    Log::info(kComponent, "Add: staged files",
              {{"added", std::to_string(added.size())},
               {"ingestable", std::to_string(ingestable)},
               {"stagedTotal", std::to_string(staged_.size())}});
    emit changed();
}

void AddFileStaging::toggle(const IngestCandidate& candidate) {
    if (!candidate.isIngestable()) return;
    if (!selectedIDs_.erase(candidate.id())) selectedIDs_.insert(candidate.id());
    emit changed();
}

void AddFileStaging::clear() {
    if (staged_.empty()) return;
    Log::info(kComponent, "User action: Add \u2192 clear staged files", {{"count", std::to_string(staged_.size())}});
    staged_.clear();
    selectedIDs_.clear();
    error_.reset();
    emit changed();
}

void AddFileStaging::transcribe(LiveDataLoader* liveData) {
    std::vector<std::filesystem::path> urls;
    for (const IngestCandidate& candidate : staged_) {
        if (isTicked(candidate)) urls.push_back(candidate.url);
    }
    if (urls.empty() || isImporting_) return;
    isImporting_ = true;
    Log::info(kComponent, "User action: Add \u2192 transcribe staged files", {{"count", std::to_string(urls.size())}});
    emit changed();
    QPointer<LiveDataLoader> loader(liveData);
    tasks_.run(
        this,
        [importer = importer_, urls]() -> Outcome {
            try {
                return {importer(urls), std::nullopt};
            } catch (const std::exception& error) {
                Log::error(kComponent, "Add: staged file import failed", {{"error", LogRedaction::errorLogText(error)}});
                return {{}, std::string(error.what())};
            }
        },
        [this, loader](Outcome outcome) {
            if (outcome.error) return importFailed(*outcome.error);
            // The screens learn of the new episodes before the queue is touched.
            if (loader.isNull()) return imported(outcome.results);
            loader->reload([self = QPointer(this), results = std::move(outcome.results)] {
                if (self) self->imported(results);
            });
        });
}

void AddFileStaging::importFailed(const std::string& error) {
    error_ = QString::fromStdString(error);
    isImporting_ = false;
    emit changed();
}

void AddFileStaging::imported(const std::vector<IngestResult>& results) {
    staged_.clear();
    selectedIDs_.clear();
    error_.reset();
    isImporting_ = false;
    Log::info(kComponent, "Add: staged files enqueued to front of queue", {{"guids", std::to_string(results.size())}});
    emit changed();
    QStringList guids;
    for (const IngestResult& result : results) guids << QString::fromStdString(result.guid);
    AppNotificationCenter::shared().post(enqueueAndShowQueueNotification, {{"guids", guids}});
}

QStringList AddFileStaging::mediaNameFilters() {
    return {L("Audio") + " (" + extensionsPattern(IngestCandidateClassifier::audioExtensions()) + ")",
            L("Video") + " (" + extensionsPattern(IngestCandidateClassifier::videoExtensions()) + ")",
            L("All files") + " (*)"};
}

AddFileStaging::Importer AddFileStaging::libraryImporter() {
    return [](const std::vector<std::filesystem::path>& urls) {
        StateStore store(Paths::stateDatabaseURL(), true);
        return LocalIngestService(store, Paths::watchlistURL()).import(urls);
    };
}

QString candidateMeta(const IngestCandidate& candidate) {
    switch (candidate.mediaType) {
        case MediaType::audio: return L("Audio");
        case MediaType::video: return L("Video \u00b7 audio will be extracted");
        case MediaType::unsupported: return L("Unsupported");
    }
    return L("Unsupported");
}

}  // namespace quillary::ui
