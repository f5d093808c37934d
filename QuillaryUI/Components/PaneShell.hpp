#pragma once

#include <QScrollArea>
#include <QVBoxLayout>

// The shell of the full-pane placeholders: a vertical scroll area on the
// window background whose stack is centred across, 12 points apart, with
// 24 points of margin, and starts at the top.
namespace quillary::ui::PaneShell {

QVBoxLayout* install(QScrollArea& area);

}  // namespace quillary::ui::PaneShell
