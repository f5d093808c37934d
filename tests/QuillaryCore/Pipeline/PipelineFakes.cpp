#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"

#include <stdexcept>

#include "QuillaryCore/Tools/Subprocess.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace pipelinetest {

using namespace quillary;
namespace fs = std::filesystem;

const fs::path& spokenAudio() {
    static testsupport::TempDir folder;
    static const fs::path audio = [] {
        const fs::path raw = folder / "raw.wav";
        const fs::path out = folder / "speech.wav";
        Subprocess runner;
        auto spoken = runner.run("/usr/bin/espeak-ng",
                                 {"-w", raw.string(), "Welcome to the show. Today we talk about rivers and lakes."}, 60);
        if (spoken.exitCode != 0) throw std::runtime_error("espeak-ng failed: " + spoken.stderr);
        auto converted = runner.run("/usr/bin/sox", {raw.string(), "-r", "16000", "-c", "1", out.string()}, 60);
        if (converted.exitCode != 0) throw std::runtime_error("sox failed: " + converted.stderr);
        return out;
    }();
    return audio;
}

EventRecorder::EventRecorder(EventBus& bus)
    : bus_(bus), token_(bus.subscribeCallback(EventMatcher::all(), [this](const Event& event) {
          {
              std::lock_guard guard(lock_);
              events_.push_back(event);
          }
          arrived_.notify_all();
      })) {}

EventRecorder::~EventRecorder() { bus_.unsubscribe(token_); }

std::vector<Event> EventRecorder::events() const {
    std::lock_guard guard(lock_);
    return events_;
}

std::vector<std::string> EventRecorder::types() const {
    std::vector<std::string> types;
    for (const auto& event : events()) types.push_back(event.type);
    return types;
}

bool EventRecorder::waitFor(const std::string& type, std::size_t count) const {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, kGenerousTimeout, [&] {
        std::size_t seen = 0;
        for (const auto& event : events_) seen += event.type == type ? 1 : 0;
        return seen >= count;
    });
}

bool Gate::pass(std::stop_token stop, bool honourStop) {
    std::unique_lock guard(lock_);
    ++held_;
    maxHeld_ = std::max(maxHeld_, held_);
    changed_.notify_all();
    bool stopped = false;
    if (honourStop) {
        changed_.wait(guard, stop, [&] { return open_ || permits_ > 0; });
        stopped = !open_ && permits_ == 0;
    } else {
        changed_.wait(guard, [&] { return open_ || permits_ > 0; });
    }
    if (!stopped && !open_) --permits_;
    --held_;
    if (!stopped) ++passed_;
    changed_.notify_all();
    return !stopped;
}

bool Gate::waitUntilHeld(int count) const {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kGenerousTimeout, [&] { return held_ >= count; });
}

void Gate::release(int count) {
    {
        std::lock_guard guard(lock_);
        permits_ += count;
    }
    changed_.notify_all();
}

void Gate::releaseAll() {
    {
        std::lock_guard guard(lock_);
        open_ = true;
    }
    changed_.notify_all();
}

int Gate::maxHeld() const {
    std::lock_guard guard(lock_);
    return maxHeld_;
}

int Gate::passed() const {
    std::lock_guard guard(lock_);
    return passed_;
}

FakeDownloader::FakeDownloader(fs::path mediaDir) : mediaDir(std::move(mediaDir)) {}

fs::path FakeDownloader::copyAudio(const Episode& episode) const {
    const fs::path folder = mediaDir / episode.showSlug;
    fs::create_directories(folder);
    std::string stem = episode.guid;
    for (char& c : stem) {
        if (c == ':' || c == '/') c = '_';
    }
    const fs::path target = folder / (stem + ".wav");
    fs::copy_file(spokenAudio(), target, fs::copy_options::overwrite_existing);
    return target;
}

fs::path FakeDownloader::download(const Episode& episode, std::stop_token stop) const {
    return download(episode, Progress{}, std::move(stop));
}

fs::path FakeDownloader::download(const Episode& episode, const Progress& progress, std::stop_token stop) const {
    ++calls;
    if (behaviour) return behaviour(episode, progress, stop);
    if (progress) progress(0.5);
    return copyAudio(episode);
}

TranscriptionResult FakeTranscriber::transcribe(const fs::path& audioURL, const std::optional<std::string>& language,
                                                std::stop_token stop) {
    return transcribe(audioURL, language, std::nullopt, Progress{}, std::move(stop));
}

TranscriptionResult FakeTranscriber::transcribe(const fs::path& audioURL, const std::optional<std::string>&,
                                                const std::optional<TranscriptionContext>& context,
                                                const Progress& progress, std::stop_token stop) {
    ++calls;
    {
        std::lock_guard guard(lastContextLock);
        lastContext = context;
    }
    if (!fs::exists(audioURL)) throw std::runtime_error("no audio at " + audioURL.string());
    if (behaviour) return behaviour(audioURL, progress, stop);
    if (progress) progress(0.5);
    return spokenResult();
}

std::vector<SpeakerSegment> FakeDiarizer::diarize(const fs::path&, const Progress& progress, std::stop_token stop) {
    if (progress) progress(1.0);
    if (behaviour) return behaviour(stop);
    return {SpeakerSegment{0, 0, 2}, SpeakerSegment{1, 2, 5}};
}

std::string FakeOCR::process(const Episode&, const fs::path&, std::stop_token) const { return text; }

TranscriptionResult spokenResult() {
    return TranscriptionResult{
        "Welcome to the show. Today we talk about rivers and lakes.",
        {TranscriptionSegment{0, 2, "Welcome to the show.", 0.05, -0.2, std::nullopt},
         TranscriptionSegment{2, 5, "Today we talk about rivers and lakes.", 0.05, -0.2, std::nullopt}},
        "en",
        TranscriptOrigin::asr("parakeet", "tdt-0.6b-v3", false)};
}

}  // namespace pipelinetest
