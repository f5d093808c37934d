#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace audiocommon {

// The package's own records; the application and the Whisper package have
// records of the same names that are never converted into these. Times are seconds.

struct WordConfidence {
    std::string word;
    float confidence = 0;
};

struct TranscriptionResult {
    std::string text;
    std::optional<std::string> language;
    float confidence = 0;
    std::optional<std::vector<WordConfidence>> words;
};

struct AlignedWord {
    std::string text;
    float startTime = 0;
    float endTime = 0;
};

struct SpeechSegment {
    float startTime = 0;
    float endTime = 0;

    // Negative when the end lies before the start.
    float duration() const { return endTime - startTime; }
};

struct DiarizedSegment {
    float startTime = 0;
    float endTime = 0;
    std::int64_t speakerId = 0;

    float duration() const { return endTime - startTime; }
};

struct AudioChunk {
    std::vector<float> samples;
    std::int64_t sampleRate = 0;
    std::int64_t frameIndex = 0;
    bool isFinal = false;
    std::optional<double> elapsedTime;
    std::vector<std::int32_t> textTokens;
};

struct ModelMemoryStats {
    std::int64_t weightMemory = 0;
    std::int64_t activeMemory = 0;
};

// A tool a pipeline's language model may call: its handler maps a request text to a reply.
struct PipelineTool {
    PipelineTool(std::string name, std::string description, std::int64_t cooldownSeconds,
                 std::function<std::string(const std::string&)> handler)
        : name(std::move(name)), description(std::move(description)), handler(std::move(handler)),
          cooldown(cooldownSeconds) {}

    std::string name;
    std::string description;
    std::function<std::string(const std::string&)> handler;
    std::int64_t cooldown;
};

enum class MessageRole : int { system = 0, user = 1, assistant = 2, tool = 3 };

// Nothing for raw values outside 0 to 3.
inline std::optional<MessageRole> messageRole(int rawValue) {
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<MessageRole>(rawValue);
}

}  // namespace audiocommon
