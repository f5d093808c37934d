#include "QuillaryUI/Screens/Library/LibraryViewModel.hpp"

namespace quillary::ui {

LibraryViewModel::LibraryViewModel(std::vector<LibraryShowItem> shows, FetchEpisodes fetchEpisodes)
    : shows_(std::move(shows)), fetchEpisodes_(std::move(fetchEpisodes)) {}

void LibraryViewModel::setSelectedShow(std::optional<LibraryShowItem> show) {
    selectedShow_ = std::move(show);
    emit changed();
}

void LibraryViewModel::setEpisodes(std::vector<Episode> episodes) {
    episodes_ = std::move(episodes);
    emit changed();
}

void LibraryViewModel::setTranscriptGuids(std::set<std::string> guids) {
    transcriptGuids_ = std::move(guids);
    emit changed();
}

void LibraryViewModel::setSelectedEpisode(std::optional<Episode> episode) {
    selectedEpisode_ = std::move(episode);
    emit changed();
}

}  // namespace quillary::ui
