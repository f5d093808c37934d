#include "Platform/MLX/Ops/Random.hpp"

#include "Platform/MLX/ArrayAccess.hpp"
#include "Platform/MLX/MLXError.hpp"

#include <mutex>
#include <random>

namespace platform::mlx::random {

namespace {

std::mutex generatorLock;

std::mt19937_64& generator() {
    static std::mt19937_64 engine(std::random_device{}());
    return engine;
}

}  // namespace

void seed(std::uint64_t value) {
    const std::lock_guard lock(generatorLock);
    generator().seed(value);
}

MLXArray uniform(double low, double high, const Shape& shape, Dtype dtype) {
    if (!isFloating(dtype) || !(static_cast<float>(low) < static_cast<float>(high))) {
        throw MLXError(MLXError::Kind::invalidArgument, "random::uniform needs a float type and low below high");
    }
    std::vector<float> values(static_cast<std::size_t>(shapeSize(shape)));
    {
        const std::lock_guard lock(generatorLock);
        std::uniform_real_distribution<double> distribution(low, high);
        for (float& value : values) {
            // Rounding to float may reach `high`; draw again so the range stays half-open.
            do {
                value = static_cast<float>(distribution(generator()));
            } while (value >= static_cast<float>(high));
        }
    }
    return MLXArray(std::move(values), shape).astype(dtype);
}

}  // namespace platform::mlx::random
