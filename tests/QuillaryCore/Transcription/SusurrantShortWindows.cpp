#include "tests/QuillaryCore/Transcription/SusurrantShortWindows.hpp"

#include <limits>

#include "tests/Susurrant/Support/EnglishWhisperVocabulary.hpp"

namespace quillary::testing {

namespace {

using susurrant::testing::kEndOfText;
using susurrant::testing::kStartOfTranscript;
using susurrant::testing::kTimeBegin;

// Tokens sampled in this window: those after the last steering token.
std::size_t sampledCount(const std::vector<int>& tokens) {
    for (std::size_t i = tokens.size(); i > 0; --i) {
        const int token = tokens[i - 1];
        if (token >= kStartOfTranscript && token < kTimeBegin) return tokens.size() - i;
    }
    return 0;
}

void keepOnly(platform::coreml::MLMultiArray& logits, int token) {
    for (std::int64_t i = 0; i < logits.count(); ++i) {
        if (i != token) logits.setValue(i, -std::numeric_limits<double>::infinity());
    }
}

}  // namespace

platform::coreml::MLMultiArray& ShortWindowFilter::filterLogits(platform::coreml::MLMultiArray& logits,
                                                                const std::vector<int>& tokens) const {
    const std::size_t sampled = sampledCount(tokens);
    if (sampled == 0) {
        keepOnly(logits, kTimeBegin);
    } else if (sampled <= textTokens) {
        for (std::int64_t i = kEndOfText; i < logits.count(); ++i) {
            logits.setValue(i, -std::numeric_limits<double>::infinity());
        }
    } else if (sampled == textTokens + 1) {
        keepOnly(logits, kTimeBegin + 50);  // one second into the window
    } else {
        keepOnly(logits, kEndOfText);
    }
    return logits;
}

void useShortWindows(susurrant::SusurrantConfig& config) {
    config.logitsFilters = std::vector<std::shared_ptr<const susurrant::LogitsFiltering>>{
        std::make_shared<ShortWindowFilter>()};
}

SusurrantTranscriber::EngineFactory shortWindowEngines(std::filesystem::path modelFolder) {
    return [modelFolder](susurrant::SusurrantConfig config, std::stop_token stop) {
        config.modelFolder = modelFolder.string();
        config.download = false;
        useShortWindows(config);
        auto engine = std::make_shared<susurrant::Susurrant>(config);
        engine->startUp(config, std::move(stop));
        return engine;
    };
}

}  // namespace quillary::testing
