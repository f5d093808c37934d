#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quillary::ui {

class AddFileStaging;
class LiveDataLoader;

// The staged files under the Add tab's zones: how many are ready, one row
// per file, the last import's error, and "Clear" beside "Transcribe N".
// Built afresh from the staging whenever it changes.
class AddFileStagingPane : public QWidget {
    Q_OBJECT
public:
    AddFileStagingPane(AddFileStaging& staging, LiveDataLoader* liveData, QWidget* parent = nullptr);

    // "3 files ready"; "2 ready" or "2 ready · 1 unsupported".
    QString title() const;
    QString subtitle() const;

private:
    void rebuild();
    QWidget* header();
    QWidget* list();
    QWidget* actions();

    AddFileStaging& staging_;
    LiveDataLoader* liveData_;
    QVBoxLayout* column_;
};

}  // namespace quillary::ui
