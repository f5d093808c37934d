#pragma once

#include "QuillaryUI/Screens/Queue/QueueActions.hpp"

namespace quillary::ui {

class QueueController;

// The queue screen's requests carried out by the live queue controller,
// which must outlive this object.
class ControllerQueueActions : public QueueActions {
public:
    explicit ControllerQueueActions(QueueController& controller) : controller_(controller) {}

    void start() override;
    void resume() override;
    void pause() override;
    void stop() override;
    void stopQueueAfter(const std::string& guid) override;
    void playNext(const std::vector<std::string>& guids) override;
    void addToUpNext(const std::vector<std::string>& guids) override;
    void removeFromUpNext(const std::vector<std::string>& guids) override;
    void reorderUpNext(const std::vector<std::string>& orderedGuids) override;
    void removeFromQueue(const std::vector<std::string>& guids) override;
    void finalRemove(const std::vector<std::string>& guids) override;
    void reinstate(const std::vector<std::string>& guids) override;
    void reinstateToUpNext(const std::vector<std::string>& guids) override;

private:
    QueueController& controller_;
};

}  // namespace quillary::ui
