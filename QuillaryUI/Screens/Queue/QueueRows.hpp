#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "QuillaryCore/Models/Episode.hpp"
#include "QuillaryCore/Pipeline/QueueRunnerItem.hpp"
#include "QuillaryUI/Screens/Queue/QueueItem.hpp"

namespace quillary::ui {

// What the rows draw from the followed shows, by show slug.
struct QueueShowMaps {
    std::map<std::string, std::string> artworkBySlug;
    std::map<std::string, std::string> displayNameBySlug;
};

// The runner's estimate of a row's remaining time from its overall progress.
using RowEta = std::function<std::string(std::optional<double> progress)>;

// A queue row of a runner item. Downloading and transcribing rows show the
// fraction of their step and "1/2" or "2/2"; while the model loads a row
// shows neither, nor an estimate.
QueueItem queueRow(const QueueRunnerItem& item, const QueueShowMaps& maps, const RowEta& rowEta);
// A row of the deferred section.
QueueItem deferredQueueRow(const Episode& episode, const QueueShowMaps& maps);

// The fallback avatar's initials of a show slug: its pieces between "-",
// empty ones dropped. None gives "??", one its first two characters, more
// the first character of each of the first two; upper-cased.
std::string queueRowInitials(std::string_view slug);

}  // namespace quillary::ui
