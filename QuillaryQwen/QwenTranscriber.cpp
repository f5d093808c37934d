#include "QuillaryQwen/QwenTranscriber.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Transcription/WordCueGrouping.hpp"
#include "QuillaryQwen/QwenProvisioning.hpp"
#include "QuillaryQwen/QwenTranscriberError.hpp"

namespace quillary::qwen {
namespace {

namespace fs = std::filesystem;
namespace av = platform::avaudio;
using platform::concurrency::throwIfStopped;

constexpr const char* kComponent = "QwenTranscriber";
// Frames read from the file per conversion step: a few seconds, whatever the file's length.
constexpr av::AVAudioFrameCount kBlockFrames = 65536;

std::vector<std::string> nonEmptyPieces(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string withoutPrefix(std::string text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

std::string withoutEvery(std::string text, const std::string& piece) {
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
    return text;
}

double loadProgressOnScale(double fraction) {
    return fraction < 1 ? 0.05 + 0.5 * std::max(fraction, 0.0) : 0.55;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Appends what the converter gives out until the file's stream has ended.
void convertAll(av::AVAudioFile& file, av::AVAudioConverter& converter, std::vector<float>& samples,
                std::stop_token stop) {
    auto input = av::AVAudioPCMBuffer::make(file.processingFormat(), kBlockFrames);
    const double ratio = converter.outputFormat().sampleRate() / file.processingFormat().sampleRate();
    auto output = av::AVAudioPCMBuffer::make(converter.outputFormat(),
                                             static_cast<av::AVAudioFrameCount>(kBlockFrames * ratio) + 1024);
    if (!input || !output) throw QwenTranscriberError::audioFormat("cannot allocate output buffer");
    bool ended = false;
    const av::AVAudioConverterInputBlock next = [&](av::AVAudioPacketCount,
                                                    av::AVAudioConverterInputStatus& status) -> const av::AVAudioPCMBuffer* {
        if (!ended) file.read(*input);
        ended = ended || input->frameLength() == 0;
        status = ended ? av::AVAudioConverterInputStatus::endOfStream : av::AVAudioConverterInputStatus::haveData;
        return ended ? nullptr : &*input;
    };
    for (;;) {
        throwIfStopped(stop);
        std::optional<av::AVAudioError> error;
        const auto status = converter.convert(*output, error, next);
        if (error) throw *error;
        if (status == av::AVAudioConverterOutputStatus::error || !output->floatChannelData())
            throw QwenTranscriberError::audioFormat("audio conversion failed");
        const float* channel = output->floatChannelData()[0];
        samples.insert(samples.end(), channel, channel + output->frameLength());
        if (status == av::AVAudioConverterOutputStatus::endOfStream) return;
    }
}

}  // namespace

QwenTranscriber::QwenTranscriber(std::string modelId, bool forcedAlign, std::string alignerModelId,
                                 std::shared_ptr<const QwenModelSource> source, double loadTimeoutSeconds)
    : modelId_(std::move(modelId)),
      modelTag_(shortTag(modelId_)),
      forcedAlign_(forcedAlign),
      alignerModelId_(std::move(alignerModelId)),
      source_(std::move(source)),
      loadTimeoutSeconds_(loadTimeoutSeconds),
      model_(loadTimeoutSeconds, SharedLoad<qwen3asr::Qwen3ASRModel>::StarterStop::stopsTheLoad,
             [this](double elapsedSeconds) { logLoadTimedOut(elapsedSeconds); }),
      aligner_(0, SharedLoad<qwen3asr::Qwen3ForcedAligner>::StarterStop::stopsTheLoad) {}

std::string QwenTranscriber::modelIdForVariant(const std::string& variant) {
    static const std::map<std::string, std::string> ids = {
        {"1.7B-4bit", "Brennholt/Qwen3-ASR-1.7B-MLX-4bit"},
        {"0.6B-8bit", "Brennholt/Qwen3-ASR-0.6B-MLX-8bit"},
        {"1.7B-8bit", "Brennholt/Qwen3-ASR-1.7B-MLX-8bit"},
    };
    auto found = ids.find(variant);
    return found != ids.end() ? found->second : qwen3asr::Qwen3ASRModel::largeModelId;
}

std::string QwenTranscriber::shortTag(const std::string& modelId) {
    const auto pieces = nonEmptyPieces(modelId, '/');
    std::string tag = pieces.empty() ? modelId : pieces.back();
    tag = withoutPrefix(withoutPrefix(tag, "Qwen3-ASR-"), "qwen3-asr-");
    tag = withoutEvery(withoutEvery(tag, "-MLX"), "-mlx");
    return tag.empty() ? modelId : tag;
}

std::string QwenTranscriber::alignerLanguageName(const std::optional<std::string>& code) {
    static const std::map<std::string, std::string> names = {
        {"en", "English"}, {"de", "German"},     {"es", "Spanish"}, {"fr", "French"},
        {"it", "Italian"}, {"pt", "Portuguese"}, {"nl", "Dutch"},   {"ru", "Russian"},
        {"ja", "Japanese"}, {"ko", "Korean"},    {"zh", "Chinese"},
    };
    if (!code) return "English";
    const auto pieces = nonEmptyPieces(*code, '-');
    if (pieces.empty()) return "English";
    auto found = names.find(platform::unicode::lowercased(pieces.front()));
    return found != names.end() ? found->second : "English";
}

std::vector<float> QwenTranscriber::loadMonoSamples(const fs::path& url, std::int64_t rate, std::stop_token stop) {
    av::AVAudioFile file(url);
    const auto target = av::AVAudioFormat::make(av::AVAudioCommonFormat::pcmFormatFloat32, static_cast<double>(rate), 1, false);
    if (!target) throw QwenTranscriberError::audioFormat("cannot build 16 kHz mono format");
    auto converter = av::AVAudioConverter::make(file.processingFormat(), *target);
    if (!converter) throw QwenTranscriberError::audioFormat("cannot build audio converter");
    std::vector<float> samples;
    if (file.length() == 0) return samples;
    samples.reserve(static_cast<std::size_t>(static_cast<double>(file.length()) * static_cast<double>(rate) /
                                             file.processingFormat().sampleRate()) + 1024);
    convertAll(file, *converter, samples, stop);
    return samples;
}

bool QwenTranscriber::isWarm() { return model_.loaded() != nullptr; }

TranscriptionResult QwenTranscriber::transcribe(const fs::path& audioURL, const std::optional<std::string>& language,
                                                std::stop_token stop) {
    return transcribe(audioURL, language, [](double) {}, std::move(stop));
}

TranscriptionResult QwenTranscriber::transcribe(const fs::path& audioURL, const std::optional<std::string>& language,
                                                const std::optional<TranscriptionContext>& /*context*/,
                                                const Progress& progress, std::stop_token stop) {
    return transcribe(audioURL, language, progress, std::move(stop));
}

TranscriptionResult QwenTranscriber::transcribe(const fs::path& audioURL, const std::optional<std::string>& language,
                                                const Progress& progress, std::stop_token stop) {
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    const std::vector<float> samples = loadMonoSamples(audioURL, sampleRate, stop);
    report(0.05);
    throwIfStopped(stop);
    if (samples.empty()) {
        report(1.0);
        return result("", {}, language);
    }
    const auto model = loadedModel([&](double p) { report(loadProgressOnScale(p)); }, stop);
    throwIfStopped(stop);
    report(0.6);
    const std::string text = recognise(*model, samples, language, stop);
    report(0.98);
    std::vector<TranscriptionSegment> found = text.empty() ? std::vector<TranscriptionSegment>{}
                                                           : segments(samples, text, language, stop);
    report(1.0);
    return result(text, std::move(found), language);
}

std::string QwenTranscriber::recognise(qwen3asr::Qwen3ASRModel& model, const std::vector<float>& samples,
                                       const std::optional<std::string>& language, std::stop_token stop) {
    std::lock_guard turn(recognition_);
    throwIfStopped(stop);
    const std::string text = model.transcribe(samples, sampleRate, language);
    return platform::unicode::trimmingWhitespaceAndNewlines(text);
}

std::vector<TranscriptionSegment> QwenTranscriber::segments(const std::vector<float>& samples, const std::string& text,
                                                            const std::optional<std::string>& language,
                                                            std::stop_token stop) {
    if (forcedAlign_) {
        if (auto aligned = alignedSegments(samples, text, language, stop)) return *aligned;
    }
    const double seconds = static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    return {{0.0, seconds, text, std::nullopt, std::nullopt, std::nullopt}};
}

std::optional<std::vector<TranscriptionSegment>> QwenTranscriber::alignedSegments(
    const std::vector<float>& samples, const std::string& text, const std::optional<std::string>& language,
    std::stop_token stop) {
    std::shared_ptr<qwen3asr::Qwen3ForcedAligner> aligner;
    try {
        aligner = loadedAligner(stop);
    } catch (const std::exception&) {
        // Alignment only refines the timing: without an aligner the text is one segment.
        return std::nullopt;
    }
    if (stop.stop_requested()) return std::nullopt;
    try {
        std::lock_guard turn(alignment_);
        std::vector<TimedWord> words;
        for (const audiocommon::AlignedWord& word :
             aligner->alignLong(samples, text, sampleRate, alignerLanguageName(language))) {
            words.push_back({word.text, word.startTime, word.endTime});
        }
        return WordCueGrouping::segments(words);
    } catch (const std::exception& error) {
        Log::warn(kComponent, "QwenTranscriber: alignment failed — one segment for the whole text",
                  {{"modelId", alignerModelId_}, {"error", LogRedaction::scrubbedError(error)}});
        return std::nullopt;
    }
}

std::shared_ptr<qwen3asr::Qwen3ASRModel> QwenTranscriber::loadedModel(const QwenModelSource::Progress& progress,
                                                                      std::stop_token stop) {
    return model_.get([this](const QwenModelSource::Progress& report,
                             std::stop_token token) { return loadModelNow(report, token); },
                      progress, stop);
}

// Runs under the load's bound, the purge and its checksum read included.
std::shared_ptr<qwen3asr::Qwen3ASRModel> QwenTranscriber::loadModelNow(const QwenModelSource::Progress& progress,
                                                                       std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    QwenProvisioning::purgeIfCorrupt(modelId_);
    auto model = QwenProvisioning::loadRecognizer(modelId_, progress, stop, *source_);
    if (!model) throw QwenTranscriberError::modelLoad("model load finished without a model");
    Log::info(kComponent, "QwenTranscriber: model loaded",
              {{"modelId", modelId_},
               {"revision", "none (M-3 upstream-blocked)"},
               {"seconds", fmt::format("{:.1f}", secondsSince(start))}});
    return model;
}

void QwenTranscriber::logLoadTimedOut(double elapsedSeconds) const {
    Log::error(kComponent, "QwenTranscriber: model load TIMED OUT — requeue (transient)",
               {{"modelId", modelId_},
                {"elapsedSec", fmt::format("{:.0f}", elapsedSeconds)},
                {"timeoutSec", fmt::format("{:.0f}", loadTimeoutSeconds_)}});
}

std::shared_ptr<qwen3asr::Qwen3ForcedAligner> QwenTranscriber::loadedAligner(std::stop_token stop) {
    return aligner_.get(
        [this](const QwenModelSource::Progress&, std::stop_token token) {
            auto aligner = source_->loadAligner(alignerModelId_, token);
            if (!aligner) throw QwenTranscriberError::modelLoad("aligner load finished without a model");
            return aligner;
        },
        {}, stop);
}

TranscriptionResult QwenTranscriber::result(std::string text, std::vector<TranscriptionSegment> segments,
                                            const std::optional<std::string>& language) const {
    return {std::move(text), std::move(segments), language, TranscriptOrigin::asr(engine, modelTag_, false)};
}

}  // namespace quillary::qwen
