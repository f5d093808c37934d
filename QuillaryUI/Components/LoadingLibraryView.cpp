#include "QuillaryUI/Components/LoadingLibraryView.hpp"

#include "QuillaryUI/Components/PaneShell.hpp"
#include "QuillaryUI/Components/ProgressBarView.hpp"
#include "QuillaryUI/Components/SpinnerView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {

LoadingLibraryView::LoadingLibraryView(double progress, int done, int total, QWidget* parent) : QScrollArea(parent) {
    QVBoxLayout* stack = PaneShell::install(*this);
    if (total < 1) {
        stack->addWidget(new SpinnerView(widget()), 0, Qt::AlignHCenter);
        text_ = L("Loading your library…");
        stack->addWidget(new TokenLabel(text_, ZezudFont::system(13), Zezud::ink2(), widget()), 0, Qt::AlignHCenter);
        return;
    }
    bar_ = new ProgressBarView(progress, widget());
    bar_->setMinimumWidth(220);
    stack->addWidget(bar_, 0, Qt::AlignHCenter);
    text_ = L("Loading your library… (%lld / %lld)", {done, total});
    stack->addWidget(new TokenLabel(text_, ZezudFont::monospacedDigits(13), Zezud::ink2(), widget()), 0,
                     Qt::AlignHCenter);
}

}  // namespace quillary::ui
