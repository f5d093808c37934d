#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Brings an episode's media onto the disk. Blocking; call it from a worker
// thread. Failures are thrown, classified as PipelineError where the
// implementation can (a stop request as PipelineError::cancelled).
class EpisodeDownloader {
public:
    // A fraction from 0 to 1, from any thread, any number of times.
    using Progress = std::function<void(double)>;

    virtual ~EpisodeDownloader() = default;

    // The local media file (or folder, for a multi-image post). It stays in
    // place until the run ends; for an imported file it is the user's own.
    virtual std::filesystem::path download(const Episode& episode, std::stop_token stop) const = 0;

    // The call the pipeline makes. Default: no progress is ever reported.
    virtual std::filesystem::path download(const Episode& episode, const Progress& progress,
                                           std::stop_token stop) const {
        (void)progress;
        return download(episode, std::move(stop));
    }
};

}  // namespace quillary
