#pragma once

#include <string>

#include "Susurrant/Utilities/ResultWriting.hpp"

namespace susurrant {

// Writes "<outputDir>/<file>.srt"; the folder must exist.
class WriteSRT : public ResultWriting {
public:
    explicit WriteSRT(std::string outputDir) : outputDir_(std::move(outputDir)) {}

    const std::string& outputDir() const override { return outputDir_; }
    Outcome<std::string> write(const TranscriptionResult& result, const std::string& file,
                               const std::optional<nlohmann::json>& options = std::nullopt) override;

private:
    std::string outputDir_;
};

}  // namespace susurrant
