#include "QuillaryCore/Shows/ProvenanceStore.hpp"

#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Shows/ProvenanceRecovery.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

namespace quillary {
namespace {

constexpr std::int64_t kRecoveryRowLimit = 200;

std::string timeText(std::chrono::system_clock::time_point time) { return TimeText::utcSeconds(time); }
std::string nowText() { return timeText(std::chrono::system_clock::now()); }

std::vector<ProvenanceRecovery::EpisodeSignal> signalsOf(const std::vector<Episode>& episodes) {
    std::vector<ProvenanceRecovery::EpisodeSignal> signals;
    for (const Episode& episode : episodes) signals.push_back({episode.guid, episode.mp3Url, episode.igProfile});
    return signals;
}

}  // namespace

std::optional<ShowProvenance> ProvenanceStore::read(const std::string& slug) {
    const auto value = store_.meta().metaValue(ShowProvenance::metaKey(slug));
    if (!value || value->empty()) return std::nullopt;
    try {
        return ShowProvenance::fromJSONString(*value);
    } catch (const ShowProvenanceDecodingError&) {
        return std::nullopt;
    }
}

void ProvenanceStore::store(const std::string& slug, const ShowProvenance& provenance) {
    store_.meta().setMeta(ShowProvenance::metaKey(slug), provenance.jsonString());
}

void ProvenanceStore::write(const std::string& slug, const ShowProvenance& provenance) {
    ShowProvenance merged = provenance;
    if (const auto stored = read(slug)) {
        if (platform::unicode::isBlank(merged.sourceURL) && !stored->sourceURL.empty()) {
            merged.sourceURL = stored->sourceURL;
        }
        if (!merged.deferredUntil) merged.deferredUntil = stored->deferredUntil;
    }
    store(slug, merged);
}

void ProvenanceStore::capture(const std::string& slug, SourcePlatform platform, const std::string& sourceURL) {
    write(slug, {platform, sourceURL, nowText(), std::nullopt});
}

ShowProvenance ProvenanceStore::resolve(const std::string& slug) {
    if (auto stored = read(slug)) return *stored;
    std::vector<Episode> episodes;
    try {
        episodes = store_.episodes().fetchEpisodesBySlug(slug, std::nullopt, kRecoveryRowLimit);
    } catch (const platform::Error&) {
        episodes.clear();  // rebuilt from no signals
    }
    ShowProvenance rebuilt = ProvenanceRecovery::recover(slug, signalsOf(episodes));
    rebuilt.capturedAt = nowText();
    Log::info("Provenance", "Reconstructed provenance from episode rows",
              {{"slug", slug}, {"platform", std::string(rawValue(rebuilt.platform))}});
    try {
        write(slug, rebuilt);
    } catch (const platform::Error&) {
        // The caller still gets the rebuilt record; the next resolve tries again.
    }
    return rebuilt;
}

void ProvenanceStore::deferUntil(const std::string& slug, std::chrono::system_clock::time_point until) {
    std::optional<ShowProvenance> stored;
    try {
        stored = read(slug);
    } catch (const platform::Error&) {
        stored.reset();
    }
    ShowProvenance record = stored.value_or(ShowProvenance{SourcePlatform::instagram, "", nowText(), std::nullopt});
    record.deferredUntil = timeText(until);
    store(slug, record);
}

void ProvenanceStore::clearDefer(const std::string& slug) {
    auto stored = read(slug);
    if (!stored) return;
    stored->deferredUntil.reset();
    store(slug, *stored);
}

bool ProvenanceStore::isDeferred(const std::string& slug, std::chrono::system_clock::time_point now) {
    const auto stored = read(slug);
    if (!stored || !stored->deferredUntil) return false;
    const auto until = TimeText::parse(*stored->deferredUntil, TimeText::Accept::zonedWholeSeconds);
    return until && *until > now;
}

void ProvenanceStore::writeProvenance(const std::string& slug, const std::string& platform,
                                      const std::string& sourceURL, const std::string& capturedAt) {
    write(slug, {sourcePlatformFromRawValue(platform).value_or(SourcePlatform::other), sourceURL, capturedAt,
                 std::nullopt});
}

}  // namespace quillary
