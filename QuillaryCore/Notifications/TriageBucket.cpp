#include "QuillaryCore/Notifications/TriageBucket.hpp"

namespace quillary {

const std::array<TriageBucket, 3>& allTriageBuckets() {
    static const std::array<TriageBucket, 3> buckets = {TriageBucket::needsAction, TriageBucket::newItems,
                                                        TriageBucket::done};
    return buckets;
}

std::string_view rawValue(TriageBucket bucket) {
    switch (bucket) {
        case TriageBucket::needsAction: return "needsAction";
        case TriageBucket::newItems: return "new";
        case TriageBucket::done: return "done";
    }
    return "done";
}

std::optional<TriageBucket> triageBucketFromRawValue(std::string_view text) {
    for (TriageBucket bucket : allTriageBuckets()) {
        if (rawValue(bucket) == text) return bucket;
    }
    return std::nullopt;
}

std::string_view localizationKey(TriageBucket bucket) {
    switch (bucket) {
        case TriageBucket::needsAction: return "Needs action";
        case TriageBucket::newItems: return "New";
        case TriageBucket::done: return "Done";
    }
    return "Done";
}

}  // namespace quillary
