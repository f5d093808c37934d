#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "Qwen3ASR/Alignment/Qwen3ForcedAligner.hpp"
#include "Qwen3ASR/Model/Qwen3ASRModel.hpp"

namespace quillary::qwen {

// Where the adapter's Qwen3 models come from: the package's own loaders,
// which fetch what is missing from the public hub into the package's cache
// folder and load it. Tests give a source of their own.
class QwenModelSource {
public:
    using Progress = std::function<void(double fraction)>;

    virtual ~QwenModelSource() = default;

    // Throws the package's download and load errors, and
    // platform::concurrency::CancelledError when `stop` asks during the download.
    virtual std::shared_ptr<qwen3asr::Qwen3ASRModel> loadRecognizer(const std::string& modelId,
                                                                    const Progress& progress,
                                                                    std::stop_token stop) const;
    virtual std::shared_ptr<qwen3asr::Qwen3ForcedAligner> loadAligner(const std::string& modelId,
                                                                      std::stop_token stop) const;

    static std::shared_ptr<const QwenModelSource> standard();
};

}  // namespace quillary::qwen
