#include "QuillaryCore/State/TrashRecords.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace quillary {
namespace {

using nlohmann::json;

json parseObjectOrArray(const std::string& text, const char* what) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) throw TrashError(TrashError::Kind::decodingFailed, std::string(what) + " is not JSON");
    return parsed;
}

std::string requiredString(const json& object, const char* key, const char* what) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw TrashError(TrashError::Kind::decodingFailed, std::string(what) + " has no text \"" + key + "\"");
    }
    return found->get<std::string>();
}

const json& requiredMember(const json& object, const char* key, const char* what) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw TrashError(TrashError::Kind::decodingFailed, std::string(what) + " has no \"" + key + "\"");
    }
    return *found;
}

template <typename JSON>
std::string dump(const JSON& value) {
    try {
        return value.dump();
    } catch (const json::exception& error) {
        throw TrashError(TrashError::Kind::encodingFailed,
                         std::string("A trash record could not be written: ") + error.what());
    }
}

}  // namespace

std::string_view rawValue(TrashItem::Kind kind) { return kind == TrashItem::Kind::show ? "show" : "transcript"; }

TrashItem::Kind trashItemKindFromStored(std::string_view text) {
    return text == "show" ? TrashItem::Kind::show : TrashItem::Kind::transcript;
}

namespace TrashJSON {

std::string encode(const std::vector<TrashFile>& files) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const TrashFile& file : files) array.push_back({{"original", file.original}, {"stored", file.stored}});
    return dump(array);
}

std::vector<TrashFile> decodeFiles(const std::string& text) {
    const json array = parseObjectOrArray(text, "The list of trashed files");
    if (!array.is_array()) throw TrashError(TrashError::Kind::decodingFailed, "The list of trashed files is no list");
    std::vector<TrashFile> files;
    for (const json& entry : array) {
        if (!entry.is_object()) throw TrashError(TrashError::Kind::decodingFailed, "A trashed file is no object");
        files.push_back({requiredString(entry, "original", "A trashed file"),
                         requiredString(entry, "stored", "A trashed file")});
    }
    return files;
}

std::string encode(const TrashTranscriptPayload& payload) {
    nlohmann::ordered_json object;
    if (payload.transcriptPath) object["transcriptPath"] = *payload.transcriptPath;
    object["priorStatus"] = payload.priorStatus;
    object["plainText"] = payload.plainText;
    return dump(object);
}

TrashTranscriptPayload decodeTranscriptPayload(const std::string& text) {
    const json object = parseObjectOrArray(text, "A trashed transcript");
    if (!object.is_object()) throw TrashError(TrashError::Kind::decodingFailed, "A trashed transcript is no object");
    TrashTranscriptPayload payload;
    const auto path = object.find("transcriptPath");
    if (path != object.end() && path->is_string()) payload.transcriptPath = path->get<std::string>();
    payload.priorStatus = requiredString(object, "priorStatus", "A trashed transcript");
    payload.plainText = requiredString(object, "plainText", "A trashed transcript");
    return payload;
}

std::string encode(const TrashShowPayload& payload) {
    nlohmann::ordered_json object;
    object["show"] = payload.show.toJSON();
    object["episodes"] = nlohmann::ordered_json::array();
    for (const Episode& episode : payload.episodes) object["episodes"].push_back(episode.toJSON());
    object["plainTextByGuid"] = nlohmann::ordered_json::object();
    for (const auto& [guid, text] : payload.plainTextByGuid) object["plainTextByGuid"][guid] = text;
    return dump(object);
}

TrashShowPayload decodeShowPayload(const std::string& text) {
    const char* what = "A trashed show";
    const json object = parseObjectOrArray(text, what);
    if (!object.is_object()) throw TrashError(TrashError::Kind::decodingFailed, "A trashed show is no object");
    try {
        TrashShowPayload payload{Show::fromJSON(requiredMember(object, "show", what)), {}, {}};
        const json& episodes = requiredMember(object, "episodes", what);
        const json& texts = requiredMember(object, "plainTextByGuid", what);
        if (!episodes.is_array() || !texts.is_object()) {
            throw TrashError(TrashError::Kind::decodingFailed, "A trashed show's episodes or texts have the wrong form");
        }
        for (const json& episode : episodes) payload.episodes.push_back(Episode::fromJSON(episode));
        for (const auto& [guid, value] : texts.items()) {
            if (!value.is_string()) throw TrashError(TrashError::Kind::decodingFailed, "A trashed text is no text");
            payload.plainTextByGuid[guid] = value.get<std::string>();
        }
        return payload;
    } catch (const TrashError&) {
        throw;
    } catch (const platform::Error& error) {
        throw TrashError(TrashError::Kind::decodingFailed, std::string("A trashed show could not be read: ") + error.what());
    }
}

}  // namespace TrashJSON
std::string TrashError::logDescription() const {
    const char* name = "refusedPath";
    switch (kind_) {
        case Kind::decodingFailed: name = "decodingFailed"; break;
        case Kind::encodingFailed: name = "encodingFailed"; break;
        case Kind::folderNotCreated: name = "folderNotCreated"; break;
        case Kind::refusedPath: name = "refusedPath"; break;
    }
    return fmt::format("{}(\"{}\")", name, what());
}

}  // namespace quillary
