#include "QuillaryPro/FSEventStream.hpp"

#include "QuillaryCore/Automation/FolderScan.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

namespace quillary::pro {

namespace Flags = platform::fileevents::FileEventFlags;

FSEventStream::FSEventStream(std::filesystem::path path, MediaFileHandler onNewMediaFile)
    : path_(std::move(path)), onNewMediaFile_(std::move(onNewMediaFile)) {}

FSEventStream::~FSEventStream() { stop(); }

void FSEventStream::start() {
    if (stream_) return;
    auto stream = std::make_unique<platform::fileevents::FileEventStream>(
        path_, [handler = onNewMediaFile_](const std::vector<platform::fileevents::FileEvent>& batch) {
            for (const std::filesystem::path& file : mediaFiles(batch)) handler(file);
        });
    try {
        stream->start();
    } catch (const std::exception& error) {
        Log::error("Automation", "FSEventStream: failed to create stream",
                   {{"path", path_.string()}, {"error", LogRedaction::errorLogText(error)}});
        return;
    }
    stream_ = std::move(stream);
}

void FSEventStream::stop() { stream_.reset(); }

bool FSEventStream::isRunning() const { return stream_ != nullptr; }

std::vector<std::filesystem::path> FSEventStream::mediaFiles(const std::vector<platform::fileevents::FileEvent>& batch) {
    std::vector<std::filesystem::path> files;
    for (const platform::fileevents::FileEvent& event : batch) {
        const bool changed = event.flags & (Flags::itemCreated | Flags::itemRenamed | Flags::itemModified);
        if (!(event.flags & Flags::itemIsFile) || !changed) continue;
        if (FolderScan::isIngestable(event.path, FolderScan::mediaExtensions())) files.push_back(event.path);
    }
    return files;
}

}  // namespace quillary::pro
