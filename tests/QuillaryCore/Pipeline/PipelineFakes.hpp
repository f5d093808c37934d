#pragma once

// Fakes of the pipeline's collaborators and small synchronisation helpers for
// the pipeline and queue tests. Waits carry a generous time-out only so that
// a broken build fails instead of hanging; nothing relies on timing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QuillaryCore/Events/EventBus.hpp"
#include "QuillaryCore/Pipeline/Diarizer.hpp"
#include "QuillaryCore/Pipeline/EpisodeDownloader.hpp"
#include "QuillaryCore/Pipeline/ImageOCRProcessor.hpp"
#include "QuillaryCore/Transcription/Transcriber.hpp"

namespace pipelinetest {

inline constexpr std::chrono::seconds kGenerousTimeout{30};

// A short spoken WAV file made with espeak-ng and sox (16 kHz mono), once
// per test program. Its folder lives until the program ends.
const std::filesystem::path& spokenAudio();

// Collects every event of a bus, in emit order.
class EventRecorder {
public:
    explicit EventRecorder(quillary::EventBus& bus);
    ~EventRecorder();
    std::vector<quillary::Event> events() const;
    std::vector<std::string> types() const;
    // True once some recorded event has the type (false after the time-out).
    bool waitFor(const std::string& type, std::size_t count = 1) const;

private:
    quillary::EventBus& bus_;
    quillary::SubscriptionToken token_;
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<quillary::Event> events_;
};

// Holds callers until the test lets them through, and counts how many are
// held at once. A stop request lets a held caller go as well, when asked to.
class Gate {
public:
    // Returns true when let through, false when stopped first.
    bool pass(std::stop_token stop, bool honourStop);
    // Waits until `count` callers are held at the same time.
    bool waitUntilHeld(int count) const;
    void release(int count);
    void releaseAll();
    int maxHeld() const;
    int passed() const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable_any changed_;
    int held_ = 0;
    int maxHeld_ = 0;
    int permits_ = 0;
    int passed_ = 0;
    bool open_ = false;
};

class FakeDownloader : public quillary::EpisodeDownloader {
public:
    using Behaviour = std::function<std::filesystem::path(const quillary::Episode&, const Progress&, std::stop_token)>;

    // Default behaviour: copies the spoken audio into `mediaDir`/<show>/.
    explicit FakeDownloader(std::filesystem::path mediaDir);
    Behaviour behaviour;
    mutable std::atomic<int> calls{0};
    std::filesystem::path mediaDir;

    std::filesystem::path copyAudio(const quillary::Episode& episode) const;
    std::filesystem::path download(const quillary::Episode& episode, std::stop_token stop) const override;
    std::filesystem::path download(const quillary::Episode& episode, const Progress& progress,
                                   std::stop_token stop) const override;
};

class FakeTranscriber : public quillary::Transcriber {
public:
    using Behaviour = std::function<quillary::TranscriptionResult(const std::filesystem::path&, const Progress&,
                                                                  std::stop_token)>;
    Behaviour behaviour;
    bool warm = true;
    std::atomic<int> calls{0};
    // Written by concurrent runs under the lock; read it once they have ended.
    std::optional<quillary::TranscriptionContext> lastContext;
    std::mutex lastContextLock;

    bool isWarm() override { return warm; }
    quillary::TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                             const std::optional<std::string>& language,
                                             std::stop_token stop) override;
    quillary::TranscriptionResult transcribe(const std::filesystem::path& audioURL,
                                             const std::optional<std::string>& language,
                                             const std::optional<quillary::TranscriptionContext>& context,
                                             const Progress& progress, std::stop_token stop) override;
};

class FakeDiarizer : public quillary::Diarizer {
public:
    std::function<std::vector<quillary::SpeakerSegment>(std::stop_token)> behaviour;
    std::vector<quillary::SpeakerSegment> diarize(const std::filesystem::path& audioURL, const Progress& progress,
                                                  std::stop_token stop) override;
};

class FakeOCR : public quillary::ImageOCRProcessor {
public:
    std::string text = "Text on the image";
    std::string process(const quillary::Episode& episode, const std::filesystem::path& mediaPath,
                        std::stop_token stop) const override;
};

// A result with two spoken segments.
quillary::TranscriptionResult spokenResult();

}  // namespace pipelinetest
