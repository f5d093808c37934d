#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/TranscribeTask.hpp"
#include "Susurrant/Core/TranscriptionSegment.hpp"

namespace susurrant {

// Live microphone audio to text while the user speaks: captures, and in a
// loop re-transcribes everything captured since the last confirmed segment.
// Segments followed by enough newer ones are confirmed; the newest stay
// unconfirmed until the next pass replaces them. Its state sits behind one
// lock; the callback gets the state before and after every change, on
// whichever thread made it (the loop's, the decoder's or the audio device's).
class AudioStreamTranscriber {
public:
    struct State {
        bool isRecording = false;
        int currentFallbacks = 0;
        std::int64_t lastBufferSize = 0;
        float lastConfirmedSegmentEndSeconds = 0;
        std::vector<float> bufferEnergy;
        std::string currentText;
        std::vector<TranscriptionSegment> confirmedSegments;
        std::vector<TranscriptionSegment> unconfirmedSegments;
        std::vector<std::string> unconfirmedText;

        bool operator==(const State&) const = default;
    };
    using StateChangeCallback = std::function<void(const State& oldState, const State& newState)>;

    static inline const std::string waitingText = "Waiting for speech...";

    AudioStreamTranscriber(std::shared_ptr<AudioEncoding> audioEncoder,
                           std::shared_ptr<FeatureExtracting> featureExtractor,
                           std::shared_ptr<SegmentSeeking> segmentSeeker, std::shared_ptr<TextDecoding> textDecoder,
                           std::shared_ptr<const WhisperTokenizer> tokenizer,
                           std::shared_ptr<AudioProcessor> audioProcessor, DecodingOptions decodingOptions,
                           int requiredSegmentsForConfirmation = 2, float silenceThreshold = 0.3f,
                           int compressionCheckWindow = 60, bool useVAD = true,
                           StateChangeCallback stateChangeCallback = {});

    // Captures and transcribes until stopped, on the calling thread. Throws
    // the capture's start error. A failed pass is logged and ends the loop;
    // capture stops whenever the loop ends.
    void startStreamTranscription(std::stop_token stop = {});
    // Ends the loop after its current pass; from any thread.
    void stopStreamTranscription();

    State state() const;

    // False (stop this window early) for repetitive or unlikely text; no
    // decision otherwise.
    static std::optional<bool> shouldStopEarly(const TranscriptionProgress& progress, const DecodingOptions& options,
                                               int compressionCheckWindow);

private:
    void transcribeCurrentBuffer(std::stop_token stop);
    std::shared_ptr<TranscriptionResult> transcribeAudioSamples(const std::vector<float>& samples,
                                                                std::stop_token stop);
    void onProgressCallback(const TranscriptionProgress& progress);
    void confirm(const std::vector<TranscriptionSegment>& segments);
    // Shows the waiting text and waits for a buffer after the first `seen`.
    void waitForAudio(std::int64_t seen, std::stop_token stop);
    void update(const std::function<void(State&)>& change);

    std::unique_ptr<TranscribeTask> transcribeTask_;
    std::shared_ptr<AudioProcessor> audioProcessor_;
    DecodingOptions decodingOptions_;
    int requiredSegmentsForConfirmation_;
    float silenceThreshold_;
    int compressionCheckWindow_;
    bool useVAD_;
    StateChangeCallback stateChangeCallback_;

    mutable std::mutex lock_;
    std::condition_variable_any audioArrived_;
    std::int64_t buffersSeen_ = 0;
    State state_;
};

}  // namespace susurrant
