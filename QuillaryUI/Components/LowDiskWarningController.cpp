#include "QuillaryUI/Components/LowDiskWarningController.hpp"

#include <algorithm>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Events/Event.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Maintenance/DiskSpace.hpp"
#include "QuillaryCore/Maintenance/StorageReclaimer.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary::ui {
namespace {

constexpr const char* kComponent = "Maintenance";

std::int64_t clampedGb(std::int64_t gb) { return std::min(gb, LowDiskWarningController::maxThresholdGb); }

bool isLow(std::int64_t freeBytes, std::int64_t hudGb, std::int64_t modalGb) {
    return DiskWarning::level(freeBytes, hudGb, modalGb) != DiskWarning::Level::none;
}

std::vector<AutomationSkipReason> skipReasons(StateStore& store) {
    try {
        const auto stored = store.meta().metaValue(AutomationStatus::metaKey);
        if (!stored) return {};
        const auto status = AutomationStatus::decode(*stored);
        return status ? status->lastSkipReasons : std::vector<AutomationSkipReason>{};
    } catch (const std::exception&) {
        return {};
    }
}

std::string text(const std::optional<std::int64_t>& bytes) { return bytes ? std::to_string(*bytes) : "unknown"; }

}  // namespace

struct LowDiskWarningController::Measurement {
    std::optional<std::int64_t> freeBytes;
    std::optional<ReclaimEstimate> estimate;
    std::vector<AutomationSkipReason> reasons;
};

LowDiskWarningController::LowDiskWarningController(const Settings& settings, QObject* parent)
    : LowDiskWarningController(
          settings, [] { return DiskSpace::knownFreeBytes(Paths::userDataDir()); }, parent) {}

LowDiskWarningController::LowDiskWarningController(const Settings& settings, FreeSpaceProbe probe, QObject* parent)
    : QObject(parent), settings_(settings), probe_(std::move(probe)) {}

LowDiskWarningController::~LowDiskWarningController() = default;

std::int64_t LowDiskWarningController::hudGb() const { return clampedGb(settings_.diskWarnHudGb); }
std::int64_t LowDiskWarningController::modalGb() const { return clampedGb(settings_.diskWarnModalGb); }

std::int64_t LowDiskWarningController::targetBytes() const { return DiskWarning::bytes(std::max(hudGb(), modalGb())); }

std::int64_t LowDiskWarningController::reclaimableBytes() const { return estimate_ ? estimate_->totalBytes() : 0; }

bool LowDiskWarningController::cleanupWouldBeEnough() const {
    if (!estimate_ || !freeBytes_) return false;
    const std::int64_t shortfall = targetBytes() - *freeBytes_;
    return shortfall <= 0 || reclaimableBytes() >= shortfall;
}

std::int64_t LowDiskWarningController::bytesStillShort() const {
    if (!freeBytes_) return 0;
    return std::max<std::int64_t>(0, std::max<std::int64_t>(0, targetBytes() - *freeBytes_) - reclaimableBytes());
}

void LowDiskWarningController::start() {
    if (timer_) return;
    Log::info(kComponent, "LowDiskWarning: watching",
              {{"hudGb", std::to_string(hudGb())}, {"modalGb", std::to_string(modalGb())}, {"tickSeconds", "60"}});
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(tickInterval);
    connect(timer_.get(), &QTimer::timeout, this, &LowDiskWarningController::tick);
    timer_->start();
    evaluate();
}

void LowDiskWarningController::stop() { timer_.reset(); }

void LowDiskWarningController::tick() {
    dismissed_ = false;
    emit changed();
    evaluate();
}

void LowDiskWarningController::settingsChanged(const Settings& settings) {
    settings_ = settings;
    evaluate();
}

void LowDiskWarningController::evaluate(Done done) {
    const std::int64_t hud = hudGb();
    const std::int64_t modal = modalGb();
    const std::uint64_t generation = ++evaluationGeneration_;
    workers_.run(
        this,
        [probe = probe_, hud, modal] {
            Measurement measured;
            measured.freeBytes = probe();
            // Unknown free space raises no alarm and needs no estimate.
            if (!measured.freeBytes || !isLow(*measured.freeBytes, hud, modal)) return measured;
            try {
                StateStore store(Paths::stateDatabaseURL(), true);
                measured.estimate = StorageReclaimer::production(store).estimate(Event::nowISO());
                measured.reasons = skipReasons(store);
            } catch (const std::exception&) {
                // Without the database the stage still follows the free space; no clean-up is offered.
            }
            return measured;
        },
        [this, generation, hud, modal, done = std::move(done)](Measurement measured) {
            if (generation > publishedGeneration_) {
                publishedGeneration_ = generation;
                freeBytes_ = measured.freeBytes;
                estimate_ = measured.estimate;
                drainBlockers_ = measured.reasons;
                const DiskWarning::Level next =
                    freeBytes_ ? DiskWarning::level(*freeBytes_, hud, modal) : DiskWarning::Level::none;
                if (next != level_) {
                    Log::info(kComponent, "LowDiskWarning: level changed",
                              {{"from", std::string(DiskWarning::rawValue(level_))},
                               {"to", std::string(DiskWarning::rawValue(next))},
                               {"freeBytes", text(freeBytes_)},
                               {"reclaimableBytes", std::to_string(reclaimableBytes())},
                               {"enough", cleanupWouldBeEnough() ? "true" : "false"}});
                }
                level_ = next;
                emit changed();
            }
            if (done) done();
        });
}

void LowDiskWarningController::dismiss() {
    dismissed_ = true;
    emit changed();
    Log::info(kComponent, "LowDiskWarning: dismissed by user", {{"level", std::string(DiskWarning::rawValue(level_))}});
}

void LowDiskWarningController::cleanUp(Done done) {
    if (isCleaning_) return;
    isCleaning_ = true;
    emit changed();
    Log::info(kComponent, "LowDiskWarning: cleanup requested",
              {{"freeBytes", text(freeBytes_)}, {"reclaimableBytes", std::to_string(reclaimableBytes())}});
    workers_.run(
        this,
        [] {
            try {
                StateStore store(Paths::stateDatabaseURL(), true);
                return StorageReclaimer::production(store).reclaim(Event::nowISO());
            } catch (const std::exception&) {
                return ReclaimEstimate{};
            }
        },
        [this, done = std::move(done)](ReclaimEstimate freed) mutable {
            evaluate([this, freed, done = std::move(done)] {
                Log::info(kComponent, "LowDiskWarning: cleanup finished",
                          {{"freedBytes", std::to_string(freed.totalBytes())},
                           {"freeBytesAfter", text(freeBytes_)},
                           {"level", std::string(DiskWarning::rawValue(level_))}});
                isCleaning_ = false;
                emit changed();
                if (done) done();
            });
        });
}

}  // namespace quillary::ui
