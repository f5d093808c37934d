#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryCore/State/Watchlist.hpp"

namespace quillary {

// What an export bundle holds.
enum class ExportKind { settings, subscriptions, full };

// "settings", "subscriptions", "full".
std::string_view rawValue(ExportKind kind);
// None for any other text.
std::optional<ExportKind> exportKindFromRawValue(std::string_view text);

// The summary of one episode that a full bundle lists, its fields as stored.
struct EpisodeExport {
    std::string guid;
    std::string showSlug;
    std::string title;
    std::string status;
    std::string pubDate;
    std::optional<std::string> completedAt;
    std::optional<std::string> transcriptPath;

    static EpisodeExport from(const Episode& episode);

    bool operator==(const EpisodeExport&) const = default;
};

struct FullExportPayload {
    Settings settings;
    Watchlist subscriptions;
    std::vector<EpisodeExport> episodes;

    bool operator==(const FullExportPayload&) const = default;
};

// The content of a bundle; the alternative matches the bundle's kind.
using ExportPayload = std::variant<Settings, Watchlist, FullExportPayload>;

// The kind the payload's alternative stands for.
ExportKind payloadKind(const ExportPayload& payload);

// The top-level record of an export bundle.
struct ExportEnvelope {
    std::string app;
    ExportKind kind = ExportKind::settings;
    std::int64_t version = 0;
    std::string exportedAt;
    ExportPayload payload;

    bool operator==(const ExportEnvelope&) const = default;
};

}  // namespace quillary
