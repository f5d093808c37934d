#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "QuillaryCore/Pipeline/QueueRunState.hpp"
#include "QuillaryUI/Navigation/ScreenTopBar.hpp"
#include "QuillaryUI/Screens/Queue/QueueStatusSummary.hpp"
#include "QuillaryUI/Screens/Queue/QueueViewModel.hpp"

class QVBoxLayout;

namespace quillary::ui {

class DeferredSection;
class LowDiskWarningController;
class QueueActions;
class QueueController;
class QueueTableCard;
class ScreenTopBarPublisher;

// The Queue tab: low-disk strip, status strip, the five run figures, the
// episodes in hand, Up Next, the coming-up table (or the empty state) and
// the deferred episodes. Live over the queue controller, or fixed over a
// screen model for snapshots, where its own actions do nothing.
class QueueView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* openAddSourceNotification = "quillary.openAddSource";

    // Live. The controller must outlive the screen.
    QueueView(QueueController& controller, LowDiskWarningController* lowDisk, QWidget* parent = nullptr);
    // Sample. The model must outlive the screen.
    explicit QueueView(QueueViewModel& viewModel, QWidget* parent = nullptr);
    ~QueueView() override;

    bool useLiveController() const { return controller_ != nullptr; }
    std::vector<QueueItem> resolvedItems() const;
    QueueStatusSummary resolvedSummary() const;
    // The run state of the top bar and the band: always stopped over a model.
    QueueRunState barRunState() const;
    // Title "Queue", the finish pill and the transport; the token changes
    // with the run state and the finish time. The screen publishes it to
    // the window anew whenever the token changes.
    ScreenTopBar topBar() const;

private:
    QueueView(QueueController* controller, QueueViewModel* viewModel, LowDiskWarningController* lowDisk,
              QWidget* parent);
    void rebuild();
    void clearSections();
    void addStatusStrip(const QueueStatusSummary& summary);
    void addBand(bool stripShown);
    QWidget* bandSection(bool stripShown);
    void refreshBand();
    void addNowTranscribing(const std::vector<QueueItem>& rows);
    void addUpNext(const std::vector<QueueItem>& rows);
    void addComingUp(const std::vector<QueueItem>& rows);
    void addEmptyState();
    void addDeferred();
    QWidget* topBarActions() const;
    QueueTimings timings() const;
    std::optional<std::string> finishTime() const;
    void startOrResume() const;
    void add(QWidget* section, int stretch = 0);

    QueueController* controller_;
    QueueViewModel* viewModel_;
    std::unique_ptr<QueueViewModel> placeholder_;
    LowDiskWarningController* lowDisk_;
    std::unique_ptr<QueueActions> actions_;
    QVBoxLayout* layout_;
    // Kept across redraws, so a selection, a sort or a column layout stays.
    QPointer<QueueTableCard> table_;
    QPointer<DeferredSection> deferred_;
    std::vector<QPointer<QWidget>> sections_;
    ScreenTopBarPublisher* topBarPublisher_;
    QVariant lastToken_;
    bool bandAfterStrip_ = false;
};

}  // namespace quillary::ui
