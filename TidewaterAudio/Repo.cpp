#include "TidewaterAudio/Repo.hpp"

namespace tidewater {
namespace {

constexpr std::string_view owner = "TidewaterInference/";

struct RepoRow {
    std::string_view name;
    std::string_view hubRepository;  // empty: same as name
    std::string_view subPath;        // empty: the repository's root
    std::string_view folderName;     // empty: name without "-coreml"
};

// In declaration order of Repo::Case.
constexpr RepoRow rows[] = {
    {"silero-vad-coreml", "", "", ""},
    {"parakeet-tdt-0.6b-v3-coreml", "", "", ""},
    {"parakeet-tdt-0.6b-v2-coreml", "", "", ""},
    {"parakeet-ctc-110m-coreml", "", "", "parakeet-ctc-110m-coreml"},
    {"parakeet-ctc-0.6b-coreml", "", "", "parakeet-ctc-0.6b-coreml"},
    {"sensevoice-small-coreml", "", "", ""},
    {"paraformer-large-zh-coreml", "", "", ""},
    {"parakeet-0.6b-ja-coreml", "", "", "parakeet-ja"},
    {"parakeet-realtime-eou-120m-coreml/160ms", "parakeet-realtime-eou-120m-coreml", "160ms",
     "parakeet-eou-streaming/160ms"},
    {"parakeet-realtime-eou-120m-coreml/320ms", "parakeet-realtime-eou-120m-coreml", "320ms",
     "parakeet-eou-streaming/320ms"},
    {"parakeet-realtime-eou-120m-coreml/1280ms", "parakeet-realtime-eou-120m-coreml", "1280ms",
     "parakeet-eou-streaming/1280ms"},
    {"nemotron-speech-streaming-en-0.6b-coreml/2240ms", "nemotron-speech-streaming-en-0.6b-coreml",
     "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
    {"nemotron-speech-streaming-en-0.6b-coreml/1120ms", "nemotron-speech-streaming-en-0.6b-coreml",
     "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {"nemotron-speech-streaming-en-0.6b-coreml/560ms", "nemotron-speech-streaming-en-0.6b-coreml",
     "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {"parakeet-unified-en-0.6b-coreml", "", "", ""},
    {"Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", "", "", "nemotron-multilingual"},
    {"speaker-diarization-coreml", "", "", ""},
    {"kokoro-82m-coreml", "", "", "kokoro"},
    {"kokoro-82m-coreml/ANE", "kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
    {"kokoro-82m-coreml/ANE-zh", "kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {"kokoro-82m-coreml/ANE-ja", "kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {"diar-streaming-sortformer-coreml", "", "", "sortformer"},
    {"ls-eend-coreml/optimized/ami", "ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
    {"ls-eend-coreml/optimized/ch", "ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
    {"ls-eend-coreml/optimized/dih2", "ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
    {"ls-eend-coreml/optimized/dih3", "ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
    {"pocket-tts-coreml", "", "", ""},
    {"charsiu-g2p-byt5-coreml", "", "", ""},
    {"parakeet-tdt-ctc-110m-coreml", "", "", "parakeet-tdt-ctc-110m"},
    {"cohere-transcribe-03-2026-coreml/q8", "cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8"},
    {"StyleTTS-2-coreml/iteration_3/compiled", "StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
    {"supertonic-3-coreml", "", "", "supertonic-3"},
};

constexpr std::size_t caseCount = sizeof(rows) / sizeof(rows[0]);
static_assert(caseCount == Repo::supertonic3 + 1, "one row per case");

const RepoRow& rowOf(Repo repo) { return rows[repo.value()]; }

std::string withoutCoreMLSuffix(std::string_view name) {
    constexpr std::string_view suffix = "-coreml";
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = name.find(suffix); found != std::string_view::npos; found = name.find(suffix, start)) {
        result += name.substr(start, found - start);
        start = found + suffix.size();
    }
    result += name.substr(start);
    return result;
}

}  // namespace

std::optional<Repo> Repo::fromRawValue(std::string_view rawValue) {
    for (const Repo& repo : allCases()) {
        if (repo.rawValue() == rawValue) return repo;
    }
    return std::nullopt;
}

const std::vector<Repo>& Repo::allCases() {
    static const std::vector<Repo> cases = [] {
        std::vector<Repo> all;
        for (std::size_t i = 0; i < caseCount; ++i) all.emplace_back(static_cast<Case>(i));
        return all;
    }();
    return cases;
}

std::string Repo::rawValue() const { return std::string(owner) + name(); }

std::string Repo::name() const { return std::string(rowOf(*this).name); }

std::string Repo::remotePath() const {
    const RepoRow& row = rowOf(*this);
    return std::string(owner) + std::string(row.hubRepository.empty() ? row.name : row.hubRepository);
}

std::optional<std::string> Repo::subPath() const {
    const RepoRow& row = rowOf(*this);
    if (row.subPath.empty()) return std::nullopt;
    return std::string(row.subPath);
}

std::string Repo::folderName() const {
    const RepoRow& row = rowOf(*this);
    return row.folderName.empty() ? withoutCoreMLSuffix(row.name) : std::string(row.folderName);
}

}  // namespace tidewater
