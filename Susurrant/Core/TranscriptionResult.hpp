#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HollowfenCore/Concurrency/PropertyLock.hpp"
#include "Susurrant/Core/Outcome.hpp"
#include "Susurrant/Core/TranscriptionSegment.hpp"
#include "Susurrant/Core/TranscriptionTimings.hpp"

namespace susurrant {

// The result of one transcription, shared by reference; every field has its
// own lock, so a reader of several fields sees no common snapshot.
class TranscriptionResult {
public:
    TranscriptionResult(std::string text, std::vector<TranscriptionSegment> segments, std::string language,
                        TranscriptionTimings timings, std::optional<float> seekTime);
    virtual ~TranscriptionResult() = default;

    virtual std::string text() const { return text_.wrappedValue(); }
    virtual void setText(std::string text) { text_.setWrappedValue(std::move(text)); }
    virtual std::vector<TranscriptionSegment> segments() const { return segments_.wrappedValue(); }
    virtual void setSegments(std::vector<TranscriptionSegment> segments) { segments_.setWrappedValue(std::move(segments)); }
    virtual std::string language() const { return language_.wrappedValue(); }
    virtual void setLanguage(std::string language) { language_.setWrappedValue(std::move(language)); }
    virtual TranscriptionTimings timings() const { return timings_.wrappedValue(); }
    virtual void setTimings(TranscriptionTimings timings) { timings_.setWrappedValue(timings); }
    virtual std::optional<float> seekTime() const { return seekTime_.wrappedValue(); }
    virtual void setSeekTime(std::optional<float> seekTime) { seekTime_.setWrappedValue(seekTime); }

    // Read-change-write of one field under its lock.
    template <typename Change>
    void modifySegments(Change&& change) { segments_.modify(std::forward<Change>(change)); }
    template <typename Change>
    void modifyTimings(Change&& change) { timings_.modify(std::forward<Change>(change)); }

    std::vector<WordTiming> allWords() const;
    // One debug line per segment. Segment text is transcript, so it is
    // written at debug level only, never at a level a diagnostic export keeps.
    virtual void logSegments() const;
    // The timings report as one info message; it carries counts, no text.
    virtual void logTimings() const;

private:
    hollowfen::PropertyLock<std::string> text_;
    hollowfen::PropertyLock<std::vector<TranscriptionSegment>> segments_;
    hollowfen::PropertyLock<std::string> language_;
    hollowfen::PropertyLock<TranscriptionTimings> timings_;
    hollowfen::PropertyLock<std::optional<float>> seekTime_;
};

using TranscriptionResultList = std::vector<std::shared_ptr<TranscriptionResult>>;

// All five members, a missing seek time as null.
nlohmann::json encodeTranscriptionResult(const TranscriptionResult& result);
// All five members are required; throws JSONDecodingError.
std::shared_ptr<TranscriptionResult> decodeTranscriptionResult(const nlohmann::json& json);

// The result lists of the successes, nothing in place of each failure.
std::vector<std::optional<TranscriptionResultList>> toOptionalArrays(const std::vector<Outcome<TranscriptionResultList>>& outcomes);

// The same five fields as a plain value without locks; its seek time is left
// out of the coded form when absent.
struct TranscriptionResultStruct {
    std::string text;
    std::vector<TranscriptionSegment> segments;
    std::string language;
    TranscriptionTimings timings;
    std::optional<float> seekTime;
};

void to_json(nlohmann::json& json, const TranscriptionResultStruct& result);
void from_json(const nlohmann::json& json, TranscriptionResultStruct& result);

}  // namespace susurrant
