#include <algorithm>
#include <thread>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Core/Susurrant.hpp"

namespace susurrant {

using hollowfen::Logging;

namespace {

using Outcomes = std::vector<Outcome<TranscriptionResultList>>;

Outcomes singleFailure(const std::string& message) {
    return {
        Outcome<TranscriptionResultList>::failure(std::make_exception_ptr(WhisperError::transcriptionFailed(message)))};
}

// The largest worker count of the options; every input at once for none.
std::size_t batchSize(const std::vector<std::optional<DecodingOptions>>& options) {
    std::int64_t largest = 0;
    for (const auto& option : options) {
        if (option) largest = std::max(largest, option->concurrentWorkerCount);
    }
    return largest > 0 ? static_cast<std::size_t>(largest) : options.size();
}

}  // namespace

std::vector<std::optional<TranscriptionResultList>> Susurrant::transcribe(
    const std::vector<std::string>& audioPaths, const std::optional<DecodingOptions>& decodeOptions,
    const TranscriptionCallback& callback, std::stop_token stop) {
    return toOptionalArrays(transcribeWithResults(audioPaths, decodeOptions, callback, stop));
}

Outcomes Susurrant::transcribeWithResults(const std::vector<std::string>& audioPaths,
                                          const std::optional<DecodingOptions>& decodeOptions,
                                          const TranscriptionCallback& callback, std::stop_token stop) {
    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::convertingAudio);
    const double start = clockSeconds();
    const std::vector<Outcome<std::vector<float>>> loads =
        AudioProcessor::loadAudio(audioPaths, audioInputConfig_.channelMode);
    std::vector<std::vector<float>> arrays;
    for (const auto& load : loads) {
        if (load.isSuccess()) arrays.push_back(load.value());
    }
    const double elapsed = clockSeconds() - start;
    {
        std::lock_guard guard(stateLock_);
        currentTimings_.audioLoading = elapsed;
    }
    Logging::debug("Total Audio Loading and Converting Time:", elapsed);
    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::transcribing);

    const Outcomes transcribed = transcribeWithResults(arrays, decodeOptions, callback, stop);
    Outcomes output;
    std::size_t next = 0;
    for (const auto& load : loads) {
        if (load.isSuccess()) {
            output.push_back(transcribed[next++]);
        } else {
            output.push_back(Outcome<TranscriptionResultList>::failure(load.error()));
        }
    }
    if (transcriptionStateCallback) transcriptionStateCallback(TranscriptionState::finished);
    return output;
}

std::vector<std::optional<TranscriptionResultList>> Susurrant::transcribe(
    const std::vector<std::vector<float>>& audioArrays, const std::optional<DecodingOptions>& decodeOptions,
    const TranscriptionCallback& callback, std::stop_token stop) {
    return toOptionalArrays(transcribeWithResults(audioArrays, decodeOptions, callback, stop));
}

Outcomes Susurrant::transcribeWithResults(const std::vector<std::vector<float>>& audioArrays,
                                          const std::optional<DecodingOptions>& decodeOptions,
                                          const TranscriptionCallback& callback, std::stop_token stop) {
    return transcribeWithOptions(audioArrays,
                                 std::vector<std::optional<DecodingOptions>>(audioArrays.size(), decodeOptions),
                                 std::nullopt, callback, stop);
}

Outcomes Susurrant::transcribeWithOptions(const std::vector<std::vector<float>>& audioArrays,
                                          const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray,
                                          const std::optional<std::vector<std::int64_t>>& seekOffsets,
                                          const TranscriptionCallback& callback, std::stop_token stop) {
    if (decodeOptionsArray.size() != audioArrays.size()) {
        return singleFailure("The number of audio arrays and decoding options must be balanced.");
    }
    if (seekOffsets && seekOffsets->size() != audioArrays.size()) {
        return singleFailure("The number of audio arrays and seek offset indexes must be balanced.");
    }
    const std::size_t size = batchSize(decodeOptionsArray);
    Outcomes output;
    for (std::size_t first = 0; first < audioArrays.size(); first += size) {
        const std::size_t count = std::min(size, audioArrays.size() - first);
        Outcomes batch = transcribeBatch(audioArrays, decodeOptionsArray, seekOffsets, callback, first, count, stop);
        output.insert(output.end(), batch.begin(), batch.end());
    }
    return output;
}

Outcomes Susurrant::transcribeBatch(const std::vector<std::vector<float>>& audioArrays,
                                    const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray,
                                    const std::optional<std::vector<std::int64_t>>& seekOffsets,
                                    const TranscriptionCallback& callback, std::size_t first, std::size_t count,
                                    std::stop_token stop) {
    std::vector<std::optional<Outcome<TranscriptionResultList>>> reports(count);
    {
        std::vector<std::jthread> children;
        for (std::size_t place = 0; place < count; ++place) {
            const std::size_t position = first + place;
            const SegmentDiscoveryCallback discovered = segmentDiscoveryCallback;
            TranscriptionCallback progress;
            if (callback) {
                progress = [callback, position](const TranscriptionProgress& value) {
                    TranscriptionProgress copy = value;
                    copy.windowId = static_cast<std::int64_t>(position);
                    return callback(copy);
                };
            }
            SegmentDiscoveryCallback segments = discovered;
            if (seekOffsets) {
                const std::int64_t offset = (*seekOffsets)[position];
                segments = [discovered, offset](const std::vector<TranscriptionSegment>& found) {
                    std::vector<TranscriptionSegment> moved = found;
                    for (TranscriptionSegment& segment : moved) segment.seek += offset;
                    if (discovered) discovered(moved);
                };
            }
            children.emplace_back([&, position, place, progress, segments] {
                try {
                    reports[place] = Outcome<TranscriptionResultList>::success(
                        transcribe(audioArrays[position], decodeOptionsArray[position], progress, segments, stop));
                } catch (...) {
                    reports[place] = Outcome<TranscriptionResultList>::failure(std::current_exception());
                }
            });
        }
    }
    Outcomes outcomes;
    for (auto& report : reports) outcomes.push_back(std::move(*report));
    return outcomes;
}

}  // namespace susurrant
