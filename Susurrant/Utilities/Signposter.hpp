#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace susurrant {

// One begin or end of a profiled interval.
struct SignpostEvent {
    enum class Type { intervalBegin, intervalEnd };
    Type type;
    std::string subsystem;
    std::string category;
    std::string name;
    std::uint64_t id;
    std::string message;
};

// An open interval, kept by the code that began it until it ends it.
class SignpostIntervalState {
public:
    explicit SignpostIntervalState(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    bool hasEnded() const { return ended_; }
    void markEnded() { ended_ = true; }

private:
    std::uint64_t id_;
    bool ended_ = false;
};

// Profiling intervals of one stage. Linux has no system signpost facility, so
// events go to the recorder the host installs; without one they are off.
class Signposter {
public:
    using Recorder = std::function<void(const SignpostEvent&)>;

    static constexpr const char* subsystem = "com.hollowfen.susurrant";

    explicit Signposter(std::string category) : category_(std::move(category)) {}
    const std::string& category() const { return category_; }

    static void setRecorder(Recorder recorder);
    static bool isEnabled();
    void emit(SignpostEvent::Type type, const std::string& name, std::uint64_t id, const std::string& message) const;
    static std::uint64_t makeSignpostID();

    // The three profiled stages, each created once on first use.
    static const Signposter& featureExtractor();
    static const Signposter& audioEncoding();
    static const Signposter& transcribeTask();

    static SignpostIntervalState beginSignpost(const char* name, const Signposter& signposter);
    // A second end of the same interval is emitted again, marked as an error.
    static void endSignpost(const char* name, SignpostIntervalState& interval, const Signposter& signposter);

private:
    std::string category_;
};

}  // namespace susurrant
