#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Transcription/TranscriptionResult.hpp"

namespace quillary {

// Files a finished episode into the output folder. Blocking; call it from a
// worker thread. Returns the written Markdown file.
class LibraryWriter {
public:
    virtual ~LibraryWriter() = default;
    virtual std::filesystem::path write(const Episode& episode, const std::optional<TranscriptionResult>& transcript,
                                        const std::optional<std::string>& ocrText,
                                        const std::optional<std::filesystem::path>& mediaPath) const = 0;
};

}  // namespace quillary
