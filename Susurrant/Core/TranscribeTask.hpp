#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Susurrant/Core/Audio/AudioProcessing.hpp"
#include "Susurrant/Core/AudioEncoding.hpp"
#include "Susurrant/Core/DecodingOptions.hpp"
#include "Susurrant/Core/FeatureExtracting.hpp"
#include "Susurrant/Core/Progress.hpp"
#include "Susurrant/Core/Text/SegmentSeeking.hpp"
#include "Susurrant/Core/TextDecoding.hpp"
#include "Susurrant/Core/TranscriptionProgress.hpp"
#include "Susurrant/Core/TranscriptionResult.hpp"
#include "Susurrant/Core/TranscriptionTimings.hpp"
#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace susurrant {

// One array of 16 kHz mono samples to one result: the seek clips walked in
// windows of the mel model's length, each window through mel, encoder and
// decoder, decoded again at rising temperatures while the decoder's quality
// checks ask for it, then cut into segments. Not locked: one run at a time;
// the stages are shared with the pipeline that owns them.
class TranscribeTask {
public:
    using SegmentDiscoveryCallback = std::function<void(const std::vector<TranscriptionSegment>&)>;

    static constexpr int sampleRate = 16000;

    // Without a progress object a fresh one is made, without an audio
    // processor the package's own.
    TranscribeTask(TranscriptionTimings currentTimings, std::shared_ptr<Progress> progress,
                   std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<AudioEncoding> audioEncoder,
                   std::shared_ptr<FeatureExtracting> featureExtractor, std::shared_ptr<SegmentSeeking> segmentSeeker,
                   std::shared_ptr<TextDecoding> textDecoder, std::shared_ptr<const WhisperTokenizer> tokenizer);
    virtual ~TranscribeTask() = default;

    // Kept across runs: the timings add up and the earliest start stays.
    TranscriptionTimings timings;
    // Counts samples: the total inside the seek clips, the completed part
    // moving on after each window with segments.
    std::shared_ptr<Progress> progress;
    std::shared_ptr<const WhisperTokenizer> tokenizer;
    // Called once per window with segments, before they join the result.
    SegmentDiscoveryCallback segmentDiscoveryCallback;

    // Hooks for a subclass around each window; the base does nothing.
    virtual void windowPreprocess(const platform::coreml::MLMultiArray& window, int seek, int segmentSize);
    virtual std::vector<TranscriptionSegment> windowPostProcess(int seek, int segmentSize,
                                                                std::vector<TranscriptionSegment> originalSegments);

    // Throws the first stage's error, WhisperError::transcriptionFailed for
    // a missing stage output or options it cannot follow, and CancelledError
    // when `stop` is requested. The callback may run on another thread; its
    // false ends the current window early, the run goes on.
    std::shared_ptr<TranscriptionResult> run(const std::vector<float>& audioArray,
                                             const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
                                             const TranscriptionCallback& callback = {}, std::stop_token stop = {});

    // The temperatures of a window's attempts, each step in half precision
    // as the decoder takes it: 0, 0.2, 0.4, 0.6, 0.8 and 1 by default.
    static std::vector<float> fallbackTemperatures(const DecodingOptions& options);

    std::shared_ptr<TranscriptionResult> finalizeTranscriptionResult(const std::vector<std::int64_t>& tokens,
                                                                     std::vector<TranscriptionSegment> segments,
                                                                     const std::optional<std::string>& language,
                                                                     const TranscriptionTimings& timings) const;

private:
    struct RunState;
    struct Clip {
        std::int64_t start;
        std::int64_t end;
    };

    void decodeClip(RunState& run, const Clip& clip);
    // Whether the window gave segments; moves `seek` on.
    bool decodeWindow(RunState& run, const Clip& clip, std::int64_t& seek, std::int64_t windowLength);
    std::optional<std::vector<TranscriptionSegment>> addWordTimes(RunState& run, const DecodingResult& result,
                                                                  std::vector<TranscriptionSegment> segments,
                                                                  std::int64_t seek, std::int64_t segmentSize,
                                                                  std::int64_t& newSeek);
    DecodingResult decodeWithFallback(RunState& run, const platform::coreml::MLMultiArray& encoderSegment,
                                      const TranscriptionCallback& callback);
    void mergeTimings(const TranscriptionTimings& window);
    void logPrompt(const std::string& label, const std::vector<int>& prompt) const;

    std::shared_ptr<AudioEncoding> audioEncoder_;
    std::shared_ptr<FeatureExtracting> featureExtractor_;
    std::shared_ptr<SegmentSeeking> segmentSeeker_;
    std::shared_ptr<TextDecoding> textDecoder_;
    std::shared_ptr<AudioProcessing> audioProcessor_;
};

}  // namespace susurrant
