#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "QuillaryCore/Ingest/IngestCandidate.hpp"
#include "QuillaryCore/Ingest/IngestResult.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace quillary::ui {

class LiveDataLoader;

// The local files the Add tab holds before they are transcribed: each one
// classified by its extension, the audio and video ones ticked when they
// arrive. Transcribing records the ticked files as episodes of the
// local-files pseudo-show, reloads the screens' data, empties the staging
// area and asks the window to queue them at the front and show the queue.
// Interface thread only; the import itself runs on a worker.
class AddFileStaging : public QObject {
    Q_OBJECT
public:
    // Records the files in the library; throws when the library or the
    // followed-shows file cannot be written. Runs on a worker.
    using Importer = std::function<std::vector<IngestResult>(const std::vector<std::filesystem::path>&)>;

    explicit AddFileStaging(Importer importer = libraryImporter(), QObject* parent = nullptr);

    const std::vector<IngestCandidate>& staged() const { return staged_; }
    const std::set<std::string>& selectedIDs() const { return selectedIDs_; }
    const std::optional<QString>& error() const { return error_; }
    bool isImporting() const { return isImporting_; }
    // Staged files that are audio or video, and those of them ticked.
    int readyCount() const;
    int selectedReadyCount() const;

    // Adds the files not staged yet, in order; new audio and video start ticked.
    void stage(const std::vector<std::filesystem::path>& urls);
    // Flips the tick of an audio or video file.
    void toggle(const IngestCandidate& candidate);
    void clear();
    // Imports the ticked files; returns at once. `liveData` may be null.
    void transcribe(LiveDataLoader* liveData);

    // The file types the open panel offers: media first, then any file, which
    // the staging classifies.
    static QStringList mediaNameFilters();
    // LocalIngestService over the library database and the followed-shows file.
    static Importer libraryImporter();

signals:
    // After any change of what the accessors give.
    void changed();

private:
    struct Outcome {
        std::vector<IngestResult> results;
        std::optional<std::string> error;
    };
    // An audio or video file that is ticked: one that Transcribe imports.
    bool isTicked(const IngestCandidate& candidate) const;
    void importFailed(const std::string& error);
    void imported(const std::vector<IngestResult>& results);

    Importer importer_;
    std::vector<IngestCandidate> staged_;
    std::set<std::string> selectedIDs_;
    std::optional<QString> error_;
    bool isImporting_ = false;
    BackgroundTasks tasks_{true};
};

// "Audio", "Video · audio will be extracted" or "Unsupported".
QString candidateMeta(const IngestCandidate& candidate);

}  // namespace quillary::ui
