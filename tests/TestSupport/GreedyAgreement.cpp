#include "tests/TestSupport/GreedyAgreement.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace testsupport {

GreedyRun greedyRun(const DecoderStep& step, std::int32_t firstToken, int steps) {
    GreedyRun run;
    std::int32_t token = firstToken;
    for (int position = 0; position < steps; ++position) {
        run.logits.push_back(step(token, position));
        const std::vector<float>& logits = run.logits.back();
        token = static_cast<std::int32_t>(std::max_element(logits.begin(), logits.end()) - logits.begin());
        run.tokens.push_back(token);
    }
    return run;
}

double relativeRms(const std::vector<float>& reference, const std::vector<float>& candidate) {
    if (reference.size() != candidate.size()) {
        throw std::invalid_argument(fmt::format("logits of {} and {} values cannot be compared", reference.size(),
                                                candidate.size()));
    }
    double error = 0, norm = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double difference = static_cast<double>(candidate[i]) - static_cast<double>(reference[i]);
        error += difference * difference;
        norm += static_cast<double>(reference[i]) * static_cast<double>(reference[i]);
    }
    return norm > 0 ? std::sqrt(error / norm) : std::sqrt(error);
}

GreedyAgreement compareGreedy(const GreedyRun& float32, const GreedyRun& candidate) {
    GreedyAgreement agreement;
    agreement.steps = static_cast<int>(std::min(float32.tokens.size(), candidate.tokens.size()));
    for (int step = 0; step < agreement.steps; ++step) {
        const auto index = static_cast<std::size_t>(step);
        agreement.largestRelativeRms =
            std::max(agreement.largestRelativeRms, relativeRms(float32.logits[index], candidate.logits[index]));
        if (agreement.firstDifferentStep < 0 && float32.tokens[index] != candidate.tokens[index]) {
            agreement.firstDifferentStep = step;
        }
    }
    if (agreement.firstDifferentStep < 0 && float32.tokens.size() != candidate.tokens.size()) {
        agreement.firstDifferentStep = agreement.steps;
    }
    return agreement;
}

GreedyAgreement compareSwitchedGreedy(const SpeedSwitch& speedSwitch, const std::function<GreedyRun()>& run) {
    const bool before = speedSwitch.get();
    speedSwitch.set(false);
    const GreedyRun float32 = run();
    speedSwitch.set(true);
    const GreedyRun candidate = run();
    speedSwitch.set(before);
    return compareGreedy(float32, candidate);
}

bool GreedyAgreement::holds() const {
    return steps > 0 && firstDifferentStep < 0 && largestRelativeRms <= kLargestRelativeRms;
}

std::string GreedyAgreement::describe() const {
    const std::string tokens =
        firstDifferentStep < 0 ? "same tokens" : fmt::format("tokens part at step {}", firstDifferentStep);
    return fmt::format("{} steps: {}, largest relative RMS {:.1e} ({} {:.0e})", steps, tokens, largestRelativeRms,
                       largestRelativeRms <= kLargestRelativeRms ? "≤" : ">", kLargestRelativeRms);
}

}  // namespace testsupport
