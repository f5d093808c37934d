#include <filesystem>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Susurrant.hpp"
#include "Susurrant/Core/Text/GreedyTokenSampler.hpp"

namespace susurrant {

namespace {

constexpr double detectionSeconds = 30.0;

}  // namespace

Susurrant::LanguageDetection Susurrant::detectLanguage(const std::string& audioPath, std::stop_token stop) {
    std::error_code error;
    if (!std::filesystem::exists(audioPath, error)) {
        throw WhisperError::loadAudioFailed("Resource path does not exist " + audioPath);
    }
    // Summed to mono whatever the class's own channel setting says.
    AudioProcessor::Buffer buffer =
        AudioProcessor::loadAudio(audioPath, ChannelMode::sumChannels(), 0.0, detectionSeconds, std::nullopt);
    return detectLangauge(AudioProcessor::convertBufferToArray(buffer, 1024), stop);
}

Susurrant::LanguageDetection Susurrant::detectLangauge(const std::vector<float>& audioArray, std::stop_token stop) {
    std::lock_guard models(modelLock_);
    loadModelsIfNeeded();
    if (!textDecoder_->isModelMultilingual) {
        throw WhisperError::decodingFailed("Language detection not supported for this model");
    }
    if (!tokenizer_) throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");

    DecodingOptions options;
    options.verbose = hollowfen::Logging::shared().isLoggingEnabled();
    const SpecialTokens& special = tokenizer_->specialTokens();
    DecodingInputs inputs = textDecoder_->prepareDecoderInputs({special.startOfTranscriptToken});

    const std::optional<platform::coreml::MLMultiArray> samples =
        audioProcessor_->padOrTrim(audioArray, 0, windowSamples());
    if (!samples) throw WhisperError::transcriptionFailed("Audio samples are nil");
    platform::concurrency::throwIfStopped(stop);
    const std::optional<platform::coreml::MLMultiArray> mel = featureExtractor_->logMelSpectrogram(*samples, stop);
    if (!mel) throw WhisperError::transcriptionFailed("Mel output is nil");
    const std::optional<platform::coreml::MLMultiArray> encoded = audioEncoder_->encodeFeatures(*mel, stop);
    if (!encoded) throw WhisperError::transcriptionFailed("Encoder output is nil");

    GreedyTokenSampler sampler(0.0f, special.endToken, options);
    DecodingResult result;
    try {
        result = textDecoder_->detectLanguage(*encoded, inputs, sampler, stop);
    } catch (const platform::concurrency::CancelledError&) {
        throw;
    } catch (const std::exception&) {
        // The decoder's own error is not passed on.
        throw WhisperError::decodingFailed("Language detection failed");
    }
    return {result.language, result.languageProbs};
}

}  // namespace susurrant
