#include "QuillaryCore/State/ExportEnvelope.hpp"

namespace quillary {

std::string_view rawValue(ExportKind kind) {
    switch (kind) {
        case ExportKind::settings: return "settings";
        case ExportKind::subscriptions: return "subscriptions";
        case ExportKind::full: return "full";
    }
    return "settings";
}

std::optional<ExportKind> exportKindFromRawValue(std::string_view text) {
    for (ExportKind kind : {ExportKind::settings, ExportKind::subscriptions, ExportKind::full}) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

EpisodeExport EpisodeExport::from(const Episode& episode) {
    return EpisodeExport{episode.guid,    episode.showSlug,    episode.title,         episode.statusText,
                         episode.pubDate, episode.completedAt, episode.transcriptPath};
}

ExportKind payloadKind(const ExportPayload& payload) {
    if (std::holds_alternative<Settings>(payload)) return ExportKind::settings;
    if (std::holds_alternative<Watchlist>(payload)) return ExportKind::subscriptions;
    return ExportKind::full;
}

}  // namespace quillary
