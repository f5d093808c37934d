#pragma once

#include "QuillaryUI/Screens/Queue/QueueActions.hpp"

namespace quillary::ui {

// Takes every request and does nothing: the screen over a fixed model.
class IgnoredQueueActions : public QueueActions {
public:
    void start() override {}
    void resume() override {}
    void pause() override {}
    void stop() override {}
    void stopQueueAfter(const std::string&) override {}
    void playNext(const std::vector<std::string>&) override {}
    void addToUpNext(const std::vector<std::string>&) override {}
    void removeFromUpNext(const std::vector<std::string>&) override {}
    void reorderUpNext(const std::vector<std::string>&) override {}
    void removeFromQueue(const std::vector<std::string>&) override {}
    void finalRemove(const std::vector<std::string>&) override {}
    void reinstate(const std::vector<std::string>&) override {}
    void reinstateToUpNext(const std::vector<std::string>&) override {}
};

}  // namespace quillary::ui
