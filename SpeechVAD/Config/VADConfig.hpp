#pragma once

namespace speechvad {

// Thresholds and durations that turn per-frame speech probabilities into
// speech segments. Stored as given: no consumer checks that offset < onset.
struct VADConfig {
    float onset = 0;
    float offset = 0;
    float minSpeechDuration = 0;   // seconds
    float minSilenceDuration = 0;  // seconds
    float windowDuration = 0;      // seconds of one analysis window
    float stepRatio = 0;           // hop as a fraction of windowDuration

    // Tuned for the Pyannote segmentation model: 10 s windows every second.
    static VADConfig defaultConfig() { return {0.767f, 0.377f, 0.136f, 0.067f, 10.0f, 0.1f}; }
    // One Silero chunk (512 samples at 16 kHz), no overlap.
    static VADConfig sileroDefault() { return {0.5f, 0.35f, 0.25f, 0.1f, 0.032f, 1.0f}; }
};

}  // namespace speechvad
