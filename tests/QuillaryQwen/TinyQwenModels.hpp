#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AudioCommon/Download/HubAccessPolicy.hpp"
#include "QuillaryQwen/QwenModelSource.hpp"
#include "tests/AudioCommon/Download/FakeHub.hpp"
#include "tests/AudioCommon/ScopedEnvironment.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::qwen::testing {

using Files = std::map<std::string, std::string>;

// The Qwen3 tests' generated models with the real tokenizer, made once per
// process: a recognizer that says "Hello" for every window of audio (its
// weights file padded to the size a finished download has) and a random aligner.
const Files& tinyRecognizerFiles();
const Files& tinyAlignerFiles();

// A recognizer and an aligner repository, each on a hub of its own on 127.0.0.1.
struct TinyQwenHubs {
    TinyQwenHubs(const std::string& recognizerId, const std::string& alignerId, bool serveAligner = true);

    audiocommon::testing::FakeHub recognizer;
    audiocommon::testing::FakeHub aligner;
};

// Fetches the models from the hubs through the package's downloader into the
// package's cache folder, as the shipped source does, and loads them with the
// tiny shapes. Hooks run before a load; they may block or throw.
class TinyModelSource : public QwenModelSource {
public:
    explicit TinyModelSource(const TinyQwenHubs& hubs);

    std::shared_ptr<qwen3asr::Qwen3ASRModel> loadRecognizer(const std::string& modelId, const Progress& progress,
                                                            std::stop_token stop) const override;
    std::shared_ptr<qwen3asr::Qwen3ForcedAligner> loadAligner(const std::string& modelId,
                                                              std::stop_token stop) const override;

    std::function<void(std::stop_token)> beforeRecognizer;
    // Replaces the loaded aligner when set.
    std::function<std::shared_ptr<qwen3asr::Qwen3ForcedAligner>()> alignerOverride;
    mutable std::atomic<int> recognizerLoads = 0;
    mutable std::atomic<int> alignerLoads = 0;

private:
    std::shared_ptr<const audiocommon::HubAccessPolicy> recognizerPolicy_;
    std::shared_ptr<const audiocommon::HubAccessPolicy> alignerPolicy_;
};

// Points the Qwen3 cache variable at a fresh folder for the test's life.
class ScopedQwenCache {
public:
    ScopedQwenCache() : variable_("QWEN3_CACHE_DIR", folder_.path().string()) {}
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    testsupport::TempDir folder_;
    audiocommon::testing::ScopedEnvironment variable_;
};

}  // namespace quillary::qwen::testing
