#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/FileEvents/FileEventStream.hpp"

namespace quillary::pro {

// The watch folder's event source: every media file created, moved in or
// written anywhere below the folder, subfolders included, handed to
// `onNewMediaFile` on the stream's own thread about a second after it
// happened. One file usually comes several times (created, then written).
class FSEventStream {
public:
    using MediaFileHandler = std::function<void(const std::filesystem::path&)>;

    FSEventStream(std::filesystem::path path, MediaFileHandler onNewMediaFile);
    ~FSEventStream();

    // Logs and leaves the stream without events when the folder cannot be watched.
    void start();
    void stop();
    bool isRunning() const;
    const std::filesystem::path& path() const { return path_; }

    // The media files of one batch: files that were created, moved in or
    // written, with a media extension in any letter case.
    static std::vector<std::filesystem::path> mediaFiles(const std::vector<platform::fileevents::FileEvent>& batch);

private:
    std::filesystem::path path_;
    MediaFileHandler onNewMediaFile_;
    std::unique_ptr<platform::fileevents::FileEventStream> stream_;
};

}  // namespace quillary::pro
