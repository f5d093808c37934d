#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "QuillaryCore/Maintenance/DiskWarning.hpp"
#include "QuillaryCore/Maintenance/ReclaimEstimate.hpp"
#include "QuillaryCore/Models/AutomationStatus.hpp"
#include "QuillaryCore/Models/Settings.hpp"
#include "QuillaryUI/Support/BackgroundTasks.hpp"

namespace quillary::ui {

// Watches the free space of the volume holding the data folder and raises a
// two-stage warning (a floating bar, then a blocking card) with what a
// clean-up of Quillary's own media and trash could give back. Lives on the
// interface thread; measuring, estimating and deleting run on its workers.
class LowDiskWarningController : public QObject {
    Q_OBJECT
public:
    // Free bytes of the data folder's volume; none when they cannot be read.
    using FreeSpaceProbe = std::function<std::optional<std::int64_t>()>;
    using Done = std::function<void()>;

    static constexpr std::chrono::seconds tickInterval{60};
    // The largest threshold whose byte value fits in 64 signed bits.
    static constexpr std::int64_t maxThresholdGb = 9'223'372'036;

    explicit LowDiskWarningController(const Settings& settings, QObject* parent = nullptr);
    LowDiskWarningController(const Settings& settings, FreeSpaceProbe probe, QObject* parent = nullptr);
    ~LowDiskWarningController() override;

    DiskWarning::Level level() const { return level_; }
    const std::optional<ReclaimEstimate>& estimate() const { return estimate_; }
    // None until measured, and whenever the volume's capacity could not be read.
    const std::optional<std::int64_t>& freeBytes() const { return freeBytes_; }
    const std::vector<AutomationSkipReason>& drainBlockers() const { return drainBlockers_; }
    bool isCleaning() const { return isCleaning_; }
    bool dismissed() const { return dismissed_; }

    // Would a complete clean-up lift free space out of both stages?
    bool cleanupWouldBeEnough() const;
    // What would still be missing after a complete clean-up.
    std::int64_t bytesStillShort() const;

    void start();
    void stop();
    void settingsChanged(const Settings& settings);
    void evaluate(Done done = {});
    void dismiss();
    void cleanUp(Done done = {});
    // What the timer does every minute: the dismissal ends, then an evaluation.
    void tick();

signals:
    void changed();

private:
    struct Measurement;
    std::int64_t hudGb() const;
    std::int64_t modalGb() const;
    std::int64_t targetBytes() const;
    std::int64_t reclaimableBytes() const;

    Settings settings_;
    FreeSpaceProbe probe_;
    DiskWarning::Level level_ = DiskWarning::Level::none;
    std::optional<ReclaimEstimate> estimate_;
    std::optional<std::int64_t> freeBytes_;
    std::vector<AutomationSkipReason> drainBlockers_;
    bool isCleaning_ = false;
    bool dismissed_ = false;
    std::unique_ptr<QTimer> timer_;
    // The newest evaluation to start wins over an older one that ends later.
    std::uint64_t evaluationGeneration_ = 0;
    std::uint64_t publishedGeneration_ = 0;
    BackgroundTasks workers_;
};

}  // namespace quillary::ui
