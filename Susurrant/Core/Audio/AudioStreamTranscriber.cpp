#include "Susurrant/Core/Audio/AudioStreamTranscriber.hpp"

#include <algorithm>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "Susurrant/Utilities/TextUtilities.hpp"

namespace susurrant {

using hollowfen::Logging;

AudioStreamTranscriber::AudioStreamTranscriber(
    std::shared_ptr<AudioEncoding> audioEncoder, std::shared_ptr<FeatureExtracting> featureExtractor,
    std::shared_ptr<SegmentSeeking> segmentSeeker, std::shared_ptr<TextDecoding> textDecoder,
    std::shared_ptr<const WhisperTokenizer> tokenizer, std::shared_ptr<AudioProcessor> audioProcessor,
    DecodingOptions decodingOptions, int requiredSegmentsForConfirmation, float silenceThreshold,
    int compressionCheckWindow, bool useVAD, StateChangeCallback stateChangeCallback)
    : transcribeTask_(std::make_unique<TranscribeTask>(TranscriptionTimings{}, std::make_shared<Progress>(),
                                                       audioProcessor, std::move(audioEncoder),
                                                       std::move(featureExtractor), std::move(segmentSeeker),
                                                       std::move(textDecoder), std::move(tokenizer))),
      audioProcessor_(std::move(audioProcessor)),
      decodingOptions_(std::move(decodingOptions)),
      requiredSegmentsForConfirmation_(requiredSegmentsForConfirmation),
      silenceThreshold_(silenceThreshold),
      compressionCheckWindow_(compressionCheckWindow),
      useVAD_(useVAD),
      stateChangeCallback_(std::move(stateChangeCallback)) {}

AudioStreamTranscriber::State AudioStreamTranscriber::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

void AudioStreamTranscriber::update(const std::function<void(State&)>& change) {
    State before, after;
    {
        std::lock_guard guard(lock_);
        before = state_;
        change(state_);
        after = state_;
    }
    if (stateChangeCallback_) stateChangeCallback_(before, after);
}

void AudioStreamTranscriber::startStreamTranscription(std::stop_token stop) {
    if (state().isRecording) return;
    if (!AudioProcessor::requestRecordPermission()) {
        Logging::error("Microphone access was not granted.");
        return;
    }
    update([](State& s) { s.isRecording = true; });
    try {
        audioProcessor_->startRecordingLive(std::nullopt, [this](const std::vector<float>&) {
            update([this](State& s) { s.bufferEnergy = audioProcessor_->relativeEnergy(); });
            {
                std::lock_guard guard(lock_);
                ++buffersSeen_;
            }
            audioArrived_.notify_all();
        });
    } catch (...) {
        // Nothing runs: a later start may try again.
        update([](State& s) { s.isRecording = false; });
        throw;
    }
    Logging::info("Realtime transcription has started");
    while (state().isRecording) {
        try {
            transcribeCurrentBuffer(stop);
        } catch (const std::exception& error) {
            Logging::error(std::string("Error: ") + error.what());
            break;
        }
    }
    // Capture never outlives the loop, however it ended.
    audioProcessor_->stopRecording();
    update([](State& s) { s.isRecording = false; });
}

void AudioStreamTranscriber::stopStreamTranscription() {
    update([](State& s) { s.isRecording = false; });
    audioArrived_.notify_all();
    Logging::info("Realtime transcription has ended");
}

void AudioStreamTranscriber::waitForAudio(std::int64_t seen, std::stop_token stop) {
    update([](State& s) {
        if (s.currentText.empty()) s.currentText = waitingText;
    });
    std::unique_lock guard(lock_);
    audioArrived_.wait(guard, stop, [&] { return buffersSeen_ != seen || !state_.isRecording; });
    guard.unlock();
    platform::concurrency::throwIfStopped(stop);
}

void AudioStreamTranscriber::transcribeCurrentBuffer(std::stop_token stop) {
    // Counted before the samples are read, so a buffer arriving after the
    // read ends the wait rather than being missed.
    std::int64_t seen;
    {
        std::lock_guard guard(lock_);
        seen = buffersSeen_;
    }
    const std::vector<float> samples = audioProcessor_->audioSamples();
    const auto count = static_cast<std::int64_t>(samples.size());
    const float newSeconds = static_cast<float>(count - state().lastBufferSize) / 16000.0f;
    if (newSeconds <= 1.0f) return waitForAudio(seen, stop);
    if (useVAD_ && !AudioProcessor::isVoiceDetected(audioProcessor_->relativeEnergy(), newSeconds, silenceThreshold_)) {
        Logging::debug("No voice detected, skipping transcribe");
        return waitForAudio(seen, stop);
    }
    update([&](State& s) { s.lastBufferSize = count; });
    const std::shared_ptr<TranscriptionResult> result = transcribeAudioSamples(samples, stop);
    update([](State& s) {
        s.currentText.clear();
        s.unconfirmedText.clear();
    });
    confirm(result->segments());
}

void AudioStreamTranscriber::confirm(const std::vector<TranscriptionSegment>& segments) {
    const auto required = static_cast<std::size_t>(std::max(requiredSegmentsForConfirmation_, 0));
    update([&](State& s) {
        if (segments.size() <= required) {
            s.unconfirmedSegments = segments;
            return;
        }
        const auto split = segments.end() - static_cast<std::ptrdiff_t>(required);
        const std::vector<TranscriptionSegment> confirmed(segments.begin(), split);
        if (confirmed.back().end > s.lastConfirmedSegmentEndSeconds) {
            s.lastConfirmedSegmentEndSeconds = confirmed.back().end;
            const bool alreadyThere = std::search(s.confirmedSegments.begin(), s.confirmedSegments.end(),
                                                  confirmed.begin(), confirmed.end()) != s.confirmedSegments.end();
            if (!alreadyThere)
                s.confirmedSegments.insert(s.confirmedSegments.end(), confirmed.begin(), confirmed.end());
        }
        s.unconfirmedSegments.assign(split, segments.end());
    });
}

std::shared_ptr<TranscriptionResult> AudioStreamTranscriber::transcribeAudioSamples(const std::vector<float>& samples,
                                                                                    std::stop_token stop) {
    DecodingOptions options = decodingOptions_;
    options.clipTimestamps = {state().lastConfirmedSegmentEndSeconds};
    const int window = compressionCheckWindow_;
    return transcribeTask_->run(
        samples, options,
        [this, options, window](const TranscriptionProgress& progress) {
            onProgressCallback(progress);
            return shouldStopEarly(progress, options, window);
        },
        stop);
}

void AudioStreamTranscriber::onProgressCallback(const TranscriptionProgress& progress) {
    const int fallbacks = static_cast<int>(progress.timings.totalDecodingFallbacks);
    update([&](State& s) {
        if (progress.text.size() < s.currentText.size()) {
            if (fallbacks == s.currentFallbacks) {
                s.unconfirmedText.push_back(s.currentText);
            } else {
                Logging::info("Fallback occured:", fallbacks);
            }
        }
        s.currentText = progress.text;
        s.currentFallbacks = fallbacks;
    });
}

std::optional<bool> AudioStreamTranscriber::shouldStopEarly(const TranscriptionProgress& progress,
                                                            const DecodingOptions& options,
                                                            int compressionCheckWindow) {
    const auto window = static_cast<std::size_t>(std::max(compressionCheckWindow, 0));
    if (progress.tokens.size() > window) {
        const std::vector<std::int64_t> last(progress.tokens.end() - static_cast<std::ptrdiff_t>(window),
                                             progress.tokens.end());
        const float ratio = TextUtilities::compressionRatio(last);
        if (ratio > options.compressionRatioThreshold.value_or(0.0f)) return false;
    }
    if (progress.avgLogprob && options.logProbThreshold && *progress.avgLogprob < *options.logProbThreshold)
        return false;
    return std::nullopt;
}

}  // namespace susurrant
