#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tidewater {

// One begin or end of a profiled interval.
struct SignpostEvent {
    enum class Type { intervalBegin, intervalEnd };
    Type type;
    std::string subsystem;
    std::string category;
    std::string name;
    std::uint64_t id;
};

// Profiling intervals of the toolkit. Linux has no system signpost facility,
// so events go to the recorder the host installs; without one they are off.
class Signposter {
public:
    using Recorder = std::function<void(const SignpostEvent&)>;

    static constexpr const char* pointsOfInterest = "PointsOfInterest";

    Signposter(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    // An empty recorder turns signposts off. Safe from any thread.
    static void setRecorder(Recorder recorder);

    // Ends when it goes out of scope, so every return of a run ends it.
    class Interval {
    public:
        Interval(const Signposter& signposter, std::string name);
        ~Interval();
        Interval(const Interval&) = delete;
        Interval& operator=(const Interval&) = delete;

    private:
        const Signposter& signposter_;
        std::string name_;
        std::uint64_t id_;
    };

    Interval beginInterval(const std::string& name) const { return Interval(*this, name); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    void emit(SignpostEvent::Type type, const std::string& name, std::uint64_t id) const;

    std::string subsystem_;
    std::string category_;
};

}  // namespace tidewater
