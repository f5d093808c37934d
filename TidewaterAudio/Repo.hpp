#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewater {

// One model repository of the toolkit on the model hub, with where its files
// lie there and where they are cached here.
class Repo {
public:
    enum Case {
        vad,
        parakeetV3,
        parakeetV2,
        parakeetCtc110m,
        parakeetCtc06b,
        senseVoiceSmall,
        paraformerLargeZh,
        parakeetJa,
        parakeetEou160,
        parakeetEou320,
        parakeetEou1280,
        nemotronStreaming2240,
        nemotronStreaming1120,
        nemotronStreaming560,
        parakeetUnified,
        nemotronMultilingual,
        diarizer,
        kokoro,
        kokoroAne,
        kokoroAneZh,
        kokoroAneJa,
        sortformer,
        lseendAmi,
        lseendCallHome,
        lseendDihard2,
        lseendDihard3,
        pocketTts,
        multilingualG2p,
        parakeetTdtCtc110m,
        cohereTranscribeCoreml,
        styletts2,
        supertonic3,
    };

    constexpr Repo(Case value) : value_(value) {}

    // Exact, case-sensitive match of the whole raw value.
    static std::optional<Repo> fromRawValue(std::string_view rawValue);
    static const std::vector<Repo>& allCases();

    Case value() const { return value_; }
    // "TidewaterInference/" + name; for variants it also names the variant.
    std::string rawValue() const;
    // The repository name, followed for variants by the variant's path.
    std::string name() const;
    // The hub repository id that holds the files.
    std::string remotePath() const;
    // The folder inside the hub repository holding this variant's files.
    std::optional<std::string> subPath() const;
    // The cache folder, relative to the models folder; may hold a "/".
    std::string folderName() const;

    bool operator==(const Repo&) const = default;

private:
    Case value_;
};

}  // namespace tidewater

template <>
struct std::hash<tidewater::Repo> {
    std::size_t operator()(const tidewater::Repo& repo) const noexcept { return std::hash<int>()(repo.value()); }
};
