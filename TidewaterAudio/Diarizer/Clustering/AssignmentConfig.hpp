#pragma once

namespace tidewater {

// When a segment joins a speaker and may refine its embedding.
struct AssignmentConfig {
    float maxDistanceForAssignment;
    float maxDistanceForUpdate;
    float minSpeakerDuration;
    float minSegmentDuration;

    static constexpr AssignmentConfig macOS() { return {0.65f, 0.45f, 4.0f, 1.0f}; }
    static constexpr AssignmentConfig iOS() { return {0.55f, 0.45f, 4.0f, 1.0f}; }
    static constexpr AssignmentConfig current() { return macOS(); }
};

}  // namespace tidewater
