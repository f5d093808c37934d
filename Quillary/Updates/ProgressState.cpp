#include "Quillary/Updates/ProgressState.hpp"

namespace quillary::app {

ProgressState::ProgressState(std::string title, std::optional<double> progress, std::function<void()> onCancel)
    : title_(std::move(title)), progress_(progress), canCancel_(bool(onCancel)), onCancel_(std::move(onCancel)) {}

void ProgressState::setTitle(std::string title) {
    title_ = std::move(title);
    emit changed();
}

void ProgressState::setProgress(std::optional<double> progress) {
    progress_ = progress;
    emit changed();
}

void ProgressState::setCanCancel(bool canCancel) {
    canCancel_ = canCancel;
    emit changed();
}

}  // namespace quillary::app
