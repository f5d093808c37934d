#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "QuillaryUI/Screens/Queue/QueueActions.hpp"
#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui::testing {

// Writes each call as one line, "name a,b,c", ids in the order given, or
// sorted where the caller hands over a set.
class RecordingQueueActions : public QueueActions {
public:
    std::vector<std::string> calls;

    void start() override { calls.push_back("start"); }
    void resume() override { calls.push_back("resume"); }
    void pause() override { calls.push_back("pause"); }
    void stop() override { calls.push_back("stop"); }
    void stopQueueAfter(const std::string& guid) override { calls.push_back("stopQueueAfter " + guid); }
    void playNext(const std::vector<std::string>& g) override { record("playNext", g); }
    void addToUpNext(const std::vector<std::string>& g) override { record("addToUpNext", g); }
    void removeFromUpNext(const std::vector<std::string>& g) override { record("removeFromUpNext", g); }
    void reorderUpNext(const std::vector<std::string>& g) override { record("reorderUpNext", g, false); }
    void removeFromQueue(const std::vector<std::string>& g) override { record("removeFromQueue", g); }
    void finalRemove(const std::vector<std::string>& g) override { record("finalRemove", g); }
    void reinstate(const std::vector<std::string>& g) override { record("reinstate", g); }
    void reinstateToUpNext(const std::vector<std::string>& g) override { record("reinstateToUpNext", g); }

private:
    void record(const std::string& name, std::vector<std::string> guids, bool sorted = true) {
        if (sorted) std::sort(guids.begin(), guids.end());
        std::string line = name + " ";
        for (std::size_t i = 0; i < guids.size(); ++i) line += (i ? "," : "") + guids[i];
        calls.push_back(line);
    }
};

// A row with the id, show and episode title derived from one name.
inline QueueItem queueRow(const std::string& id, EpisodeStatusUI status = EpisodeStatusUI::pending,
                          QueueLane lane = QueueLane::comingUp) {
    QueueItem item;
    item.id = id;
    item.showTitle = "Show " + id;
    item.episodeTitle = "Episode " + id;
    item.status = status;
    item.lane = lane;
    item.initials = id.substr(0, 2);
    item.avatarColors = {QColor("#3366cc"), QColor("#224488")};
    return item;
}

}  // namespace quillary::ui::testing
