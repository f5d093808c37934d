#pragma once

#include <vector>

namespace tidewater {

// In-place clean-up filters for synthesised speech. Each call starts its
// filter from rest, so pieces of one signal are not continuous at the seams.
namespace AudioPostProcessor {

// Rumble removal at 80 Hz, then a high-shelf cut at 6 kHz when deEssAmount
// is negative, then softening above 10 kHz when smoothing is set.
void applyTtsPostProcessing(std::vector<float>& samples, float sampleRate, float deEssAmount, bool smoothing);
// First-order high-pass.
void removeRumble(std::vector<float>& samples, float sampleRate, float cutoffHz);
// Second-order high shelf (cookbook form, Q 0.707); negative dB cuts.
void deEss(std::vector<float>& samples, float sampleRate, float cutoffHz, float reductionDb);
// First-order low-pass.
void smoothHighFrequencies(std::vector<float>& samples, float sampleRate, float cutoffHz);

}  // namespace AudioPostProcessor

}  // namespace tidewater
