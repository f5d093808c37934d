#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Whether a decoder's faster path decodes what its float32 path decodes:
// over the same number of greedy steps, each fed its own previous choice, the
// token chosen at every step is the same, and the logits' root-mean-square
// error relative to the float32 logits stays at or below kLargestRelativeRms.
// The benchmarks print the comparison; the tests assert it.
namespace testsupport {

constexpr double kLargestRelativeRms = 1e-3;

// One decoder step: the logits after feeding `token` at `position`.
using DecoderStep = std::function<std::vector<float>(std::int32_t token, int position)>;

struct GreedyRun {
    std::vector<std::int32_t> tokens;         // chosen at each step
    std::vector<std::vector<float>> logits;   // of each step
};

// `steps` greedy steps from `firstToken` at position 0.
GreedyRun greedyRun(const DecoderStep& step, std::int32_t firstToken, int steps);

struct GreedyAgreement {
    int steps = 0;
    int firstDifferentStep = -1;   // the first step choosing another token; -1 when none does
    double largestRelativeRms = 0; // over the steps both runs made

    bool holds() const;
    // "100 steps: same tokens, largest relative RMS 2.1e-05 (≤ 1e-03)", or where the tokens part.
    std::string describe() const;
};

GreedyAgreement compareGreedy(const GreedyRun& float32, const GreedyRun& candidate);

// A process-wide speed switch, by its setter and its getter.
struct SpeedSwitch {
    const char* name;
    void (*set)(bool);
    bool (*get)();
};

// `run` (greedy steps from a fresh state) with the switch off, then on,
// compared; the switch is left as it was.
GreedyAgreement compareSwitchedGreedy(const SpeedSwitch& speedSwitch, const std::function<GreedyRun()>& run);

// ‖candidate − reference‖ / ‖reference‖ over one step's logits.
double relativeRms(const std::vector<float>& reference, const std::vector<float>& candidate);

}  // namespace testsupport
