#include "TidewaterAudio/Diarizer/Clustering/Speaker.hpp"

#include <algorithm>
#include <charconv>

#include "Platform/Accelerate/Dot.hpp"
#include "Platform/Identifiers/UUID.hpp"
#include "TidewaterAudio/Diarizer/Clustering/SendableSpeaker.hpp"
#include "TidewaterAudio/Diarizer/Utils/VDSPOperations.hpp"

namespace tidewater {
namespace {

// Embeddings of magnitude 0.1 or less (or NaN) are not a voice.
bool passesMagnitudeGate(const std::vector<float>& embedding) {
    const float squares =
        platform::accelerate::dot(embedding.data(), embedding.data(), static_cast<std::int64_t>(embedding.size()));
    return squares > 0.01f;
}

}  // namespace

Speaker::Speaker(std::optional<std::string> id, std::optional<std::string> name,
                 const std::vector<float>& currentEmbedding, float duration,
                 std::optional<SpeakerClock::time_point> createdAt, std::optional<SpeakerClock::time_point> updatedAt,
                 bool isPermanent)
    : id_(id ? std::move(*id) : platform::identifiers::newUUIDString()),
      name(name ? std::move(*name) : id_),
      currentEmbedding(VDSPOperations::l2Normalize(currentEmbedding)),
      duration(duration),
      isPermanent(isPermanent) {
    const SpeakerClock::time_point now = SpeakerClock::now();
    this->createdAt = createdAt.value_or(now);
    this->updatedAt = updatedAt.value_or(now);
}

void Speaker::updateMainEmbedding(float segmentDuration, const std::vector<float>& embedding,
                                  const std::string& segmentId, float alpha) {
    if (!passesMagnitudeGate(embedding)) return;
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    addRawEmbedding(RawEmbedding(segmentId, normalized, SpeakerClock::now()));
    if (currentEmbedding.size() == normalized.size()) {
        std::vector<float> blended(normalized.size());
        for (std::size_t i = 0; i < blended.size(); ++i) {
            blended[i] = alpha * currentEmbedding[i] + (1 - alpha) * normalized[i];
        }
        currentEmbedding = VDSPOperations::l2Normalize(blended);
    }
    duration += segmentDuration;
    updatedAt = SpeakerClock::now();
    updateCount += 1;
}

void Speaker::addRawEmbedding(const RawEmbedding& rawEmbedding) {
    if (!passesMagnitudeGate(rawEmbedding.embedding())) return;
    if (rawEmbeddings.size() >= maxRawEmbeddings) rawEmbeddings.erase(rawEmbeddings.begin());
    rawEmbeddings.push_back(rawEmbedding);
    recalculateMainEmbedding();
}

std::optional<RawEmbedding> Speaker::removeRawEmbedding(const std::string& segmentId) {
    const auto found = std::find_if(rawEmbeddings.begin(), rawEmbeddings.end(),
                                    [&](const RawEmbedding& entry) { return entry.segmentId() == segmentId; });
    if (found == rawEmbeddings.end()) return std::nullopt;
    RawEmbedding removed = *found;
    rawEmbeddings.erase(found);
    recalculateMainEmbedding();
    return removed;
}

void Speaker::recalculateMainEmbedding() {
    if (rawEmbeddings.empty()) return;
    const std::size_t dimension = rawEmbeddings.front().embedding().size();
    if (dimension == 0) return;
    std::vector<float> sum(dimension, 0.0f);
    std::size_t count = 0;
    for (const RawEmbedding& entry : rawEmbeddings) {
        if (entry.embedding().size() != dimension) continue;
        for (std::size_t i = 0; i < dimension; ++i) sum[i] += entry.embedding()[i];
        ++count;
    }
    if (count == 0) return;
    for (float& value : sum) value /= static_cast<float>(count);
    currentEmbedding = VDSPOperations::l2Normalize(sum);
    updatedAt = SpeakerClock::now();
}

void Speaker::mergeWith(const Speaker& other, const std::optional<std::string>& keepName) {
    std::vector<RawEmbedding> combined = rawEmbeddings;
    combined.insert(combined.end(), other.rawEmbeddings.begin(), other.rawEmbeddings.end());
    if (combined.size() > maxRawEmbeddings) {
        std::stable_sort(combined.begin(), combined.end(), [](const RawEmbedding& a, const RawEmbedding& b) {
            return a.timestamp() > b.timestamp();
        });
        combined.erase(combined.begin() + maxRawEmbeddings, combined.end());
    }
    rawEmbeddings = std::move(combined);
    duration += other.duration;
    if (keepName) name = *keepName;
    recalculateMainEmbedding();
    updatedAt = SpeakerClock::now();
    updateCount += other.updateCount;
}

SendableSpeaker Speaker::toSendable() const { return SendableSpeaker(*this); }

nlohmann::ordered_json Speaker::toJSON() const {
    nlohmann::ordered_json json;
    json["id"] = id_;
    json["name"] = name;
    json["currentEmbedding"] = currentEmbedding;
    json["duration"] = duration;
    json["createdAt"] = secondsSince1970(createdAt);
    json["updatedAt"] = secondsSince1970(updatedAt);
    json["updateCount"] = updateCount;
    json["rawEmbeddings"] = nlohmann::ordered_json::array();
    for (const RawEmbedding& entry : rawEmbeddings) json["rawEmbeddings"].push_back(entry.toJSON());
    json["isPermanent"] = isPermanent;
    return json;
}

Speaker Speaker::fromJSON(const nlohmann::json& json) {
    Speaker speaker(json.at("id").get<std::string>(), json.at("name").get<std::string>(), {},
                    json.at("duration").get<float>(), timeFromSecondsSince1970(json.at("createdAt").get<double>()),
                    timeFromSecondsSince1970(json.at("updatedAt").get<double>()), json.at("isPermanent").get<bool>());
    speaker.currentEmbedding = json.at("currentEmbedding").get<std::vector<float>>();
    speaker.updateCount = json.at("updateCount").get<std::int64_t>();
    for (const nlohmann::json& entry : json.at("rawEmbeddings")) speaker.rawEmbeddings.push_back(RawEmbedding::fromJSON(entry));
    return speaker;
}

std::optional<std::int64_t> Speaker::numericId(const std::string& id) {
    const char* begin = id.data();
    const char* end = id.data() + id.size();
    // from_chars takes a leading '-' itself, but not a '+'.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace tidewater
