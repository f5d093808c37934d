#include "QuillaryQwen/QwenModelSource.hpp"

namespace quillary::qwen {

std::shared_ptr<qwen3asr::Qwen3ASRModel> QwenModelSource::loadRecognizer(const std::string& modelId,
                                                                         const Progress& progress,
                                                                         std::stop_token stop) const {
    return qwen3asr::Qwen3ASRModel::fromPretrained(
        modelId, std::nullopt, false,
        [&](double fraction, const std::string&) {
            if (progress) progress(fraction);
        },
        {{}, std::move(stop)});
}

std::shared_ptr<qwen3asr::Qwen3ForcedAligner> QwenModelSource::loadAligner(const std::string& modelId,
                                                                           std::stop_token stop) const {
    return qwen3asr::Qwen3ForcedAligner::fromPretrained(modelId, std::nullopt, false, {}, {{}, std::move(stop)});
}

std::shared_ptr<const QwenModelSource> QwenModelSource::standard() {
    static const auto source = std::make_shared<const QwenModelSource>();
    return source;
}

}  // namespace quillary::qwen
