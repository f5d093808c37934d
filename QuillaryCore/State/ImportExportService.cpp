// Writing and reading export bundles.
#include "QuillaryCore/State/ImportExportService.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary {
namespace {

using nlohmann::json;

const char* const kComponent = "ImportExport";

json episodeJSON(const EpisodeExport& episode) {
    json object = {{"guid", episode.guid},
                   {"showSlug", episode.showSlug},
                   {"title", episode.title},
                   {"status", episode.status},
                   {"pubDate", episode.pubDate}};
    if (episode.completedAt) object["completedAt"] = *episode.completedAt;
    if (episode.transcriptPath) object["transcriptPath"] = *episode.transcriptPath;
    return object;
}

json watchlistJSON(const Watchlist& watchlist) {
    json shows = json::array();
    for (const Show& show : watchlist.shows) shows.push_back(json(show.toJSON()));
    return json{{"shows", std::move(shows)}};
}

json settingsJSON(const Settings& settings) { return json(settings.toJSON()); }

// The writer's one serialisation: pretty-printed, keys sorted (nlohmann::json
// keeps its objects ordered by key).
std::string encodeEnvelope(ExportKind kind, json content, const std::string& exportedAt) {
    const std::string word(rawValue(kind));
    json envelope = {{"app", std::string(ImportExportService::appName)},
                     {"exportedAt", exportedAt},
                     {"kind", word},
                     {"payload", {{"type", word}, {word, std::move(content)}}},
                     {"version", ImportExportService::currentVersion}};
    try {
        return envelope.dump(2);
    } catch (const json::exception& error) {
        throw ImportExportError::encodingFailed(error.what());
    }
}

const json& member(const json& object, const std::string& key) {
    if (!object.is_object()) throw ImportExportError::decodingFailed(fmt::format("\"{}\" is not inside an object", key));
    auto found = object.find(key);
    if (found == object.end()) throw ImportExportError::decodingFailed(fmt::format("the key \"{}\" is missing", key));
    return *found;
}

std::string textMember(const json& object, const std::string& key) {
    const json& value = member(object, key);
    if (!value.is_string()) throw ImportExportError::decodingFailed(fmt::format("\"{}\" is not a text", key));
    return value.get<std::string>();
}

std::optional<std::string> optionalTextMember(const json& object, const std::string& key) {
    if (!object.contains(key) || object[key].is_null()) return std::nullopt;
    return textMember(object, key);
}

ExportKind kindMember(const json& object) {
    std::string word = textMember(object, "kind");
    if (auto kind = exportKindFromRawValue(word)) return *kind;
    throw ImportExportError::decodingFailed(fmt::format("\"{}\" is not a kind of export", word));
}

std::int64_t versionMember(const json& object) {
    const json& value = member(object, "version");
    if (!value.is_number_integer()) throw ImportExportError::decodingFailed("\"version\" is not a whole number");
    return value.get<std::int64_t>();
}

Watchlist readWatchlist(const json& object) {
    const json& shows = member(object, "shows");
    if (!shows.is_array()) throw ImportExportError::decodingFailed("\"shows\" is not a list");
    Watchlist watchlist;
    for (const json& show : shows) watchlist.shows.push_back(Show::fromJSON(show));
    return watchlist;
}

EpisodeExport readEpisode(const json& object) {
    return EpisodeExport{textMember(object, "guid"),
                         textMember(object, "showSlug"),
                         textMember(object, "title"),
                         textMember(object, "status"),
                         textMember(object, "pubDate"),
                         optionalTextMember(object, "completedAt"),
                         optionalTextMember(object, "transcriptPath")};
}

FullExportPayload readFullPayload(const json& object) {
    const json& episodes = member(object, "episodes");
    if (!episodes.is_array()) throw ImportExportError::decodingFailed("\"episodes\" is not a list");
    FullExportPayload payload{Settings::fromJSON(member(object, "settings")),
                              readWatchlist(member(object, "subscriptions")),
                              {}};
    for (const json& episode : episodes) payload.episodes.push_back(readEpisode(episode));
    return payload;
}

ExportPayload readPayload(const json& payload) {
    std::string type = textMember(payload, "type");
    if (type == "settings") return Settings::fromJSON(member(payload, "settings"));
    if (type == "subscriptions") return readWatchlist(member(payload, "subscriptions"));
    if (type == "full") return readFullPayload(member(payload, "full"));
    throw ImportExportError::decodingFailed("Unknown payload type: " + type);
}

ExportEnvelope readEnvelope(std::string_view bytes) {
    json document = json::parse(bytes);
    ExportEnvelope envelope{textMember(document, "app"), kindMember(document), versionMember(document),
                            textMember(document, "exportedAt"), Settings{}};
    envelope.payload = readPayload(member(document, "payload"));
    return envelope;
}

ExportPayload decodeKind(std::string_view bytes, ExportKind expected) {
    ExportEnvelope envelope = ImportExportService::decodeEnvelope(bytes);
    if (envelope.kind != expected) throw ImportExportError::wrongKind(expected, envelope.kind);
    if (payloadKind(envelope.payload) != expected) throw ImportExportError::payloadMismatch();
    return std::move(envelope.payload);
}

}  // namespace

Settings ImportExportService::withoutWebhookSecrets(const Settings& settings, const std::string& message) {
    Settings copy = settings;
    int count = 0;
    for (WebhookEntry& webhook : copy.webhooks) {
        if (webhook.secret.empty()) continue;
        webhook.secret.clear();
        ++count;
    }
    if (count > 0) Log::info(kComponent, message, {{"count", std::to_string(count)}});
    return copy;
}

Settings ImportExportService::redactedSettings(const Settings& settings) {
    return withoutWebhookSecrets(settings, "ImportExport: redacted webhook secrets from export");
}

std::string ImportExportService::encodeSettings(const Settings& settings, const std::string& exportedAt) {
    return encodeEnvelope(ExportKind::settings, settingsJSON(redactedSettings(settings)), exportedAt);
}

std::string ImportExportService::encodeSubscriptions(const Watchlist& watchlist, const std::string& exportedAt) {
    return encodeEnvelope(ExportKind::subscriptions, watchlistJSON(watchlist), exportedAt);
}

std::string ImportExportService::encodeFullBundle(const Settings& settings, const Watchlist& watchlist,
                                                  const std::vector<Episode>& episodes, const std::string& exportedAt) {
    json summaries = json::array();
    for (const Episode& episode : episodes) summaries.push_back(episodeJSON(EpisodeExport::from(episode)));
    json content = {{"episodes", std::move(summaries)},
                    {"settings", settingsJSON(redactedSettings(settings))},
                    {"subscriptions", watchlistJSON(watchlist)}};
    return encodeEnvelope(ExportKind::full, std::move(content), exportedAt);
}

ExportEnvelope ImportExportService::decodeEnvelope(std::string_view bytes) {
    try {
        ExportEnvelope envelope = readEnvelope(bytes);
        if (envelope.app != appName) throw ImportExportError::wrongApp(envelope.app);
        if (envelope.version < minimumSupportedVersion || envelope.version > maximumSupportedVersion) {
            throw ImportExportError::unsupportedVersion(envelope.version);
        }
        return envelope;
    } catch (const ImportExportError&) {
        throw;
    } catch (const std::exception& error) {
        throw ImportExportError::decodingFailed(error.what());
    }
}

Settings ImportExportService::decodeSettings(std::string_view bytes) {
    return std::get<Settings>(decodeKind(bytes, ExportKind::settings));
}

Watchlist ImportExportService::decodeSubscriptions(std::string_view bytes) {
    return std::get<Watchlist>(decodeKind(bytes, ExportKind::subscriptions));
}

}  // namespace quillary
