#pragma once

#include <cstdint>
#include <string_view>

namespace tidewater::ASRConstants {

inline constexpr std::int64_t sampleRate = 16000;
inline constexpr double maxDurationSeconds = 15.0;
inline constexpr std::int64_t maxModelSamples = 240000;
inline constexpr double minimumAudioDurationSeconds = 0.3;
inline constexpr std::int64_t melHopSize = 160;
inline constexpr std::int64_t encoderSubsampling = 8;
inline constexpr std::int64_t encoderHiddenSize = 1024;
inline constexpr std::int64_t decoderHiddenSize = 640;
inline constexpr std::int64_t samplesPerEncoderFrame = 1280;
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr double highWERThreshold = 0.15;
inline constexpr std::string_view sentencePieceWordBoundary = "\xE2\x96\x81";
inline constexpr std::int64_t standardOverlapFrames = 25;
inline constexpr float minConfidence = 0.1f;
inline constexpr float maxConfidence = 1.0f;
inline constexpr std::int64_t punctuationTokens[] = {7883, 7952, 7948};

inline std::int64_t calculateEncoderFrames(std::int64_t samples) {
    return (samples + samplesPerEncoderFrame - 1) / samplesPerEncoderFrame;
}
inline std::int64_t minimumRequiredSamples(std::int64_t rate) {
    return static_cast<std::int64_t>(static_cast<double>(rate) * minimumAudioDurationSeconds);
}

}  // namespace tidewater::ASRConstants
