#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QWidget>

#include "QuillaryUI/Navigation/AddRoute.hpp"

class QVBoxLayout;

namespace quillary::ui {

class AddFileStaging;
class AddFileStagingPane;
class LiveDataLoader;

// The page of the Add tab, so far its "On this computer" zone: local files
// chosen in an open panel are staged, and the staged files' pane below the
// zone imports them. The zone's Folder lane routes to the folder watch.
class AddView : public QWidget {
    Q_OBJECT
public:
    struct Wiring {
        LiveDataLoader* liveData = nullptr;
        // Whether files are staged, after every change.
        std::function<void(bool)> setHasStagedFiles;
        std::function<void(const AddRoute&)> onRoute;
    };

    explicit AddView(Wiring wiring, QWidget* parent = nullptr);
    ~AddView() override;

    AddFileStaging& staging() const { return *staging_; }
    // The open panel "Choose Files to Import": Qt's own, any number of files.
    void chooseFiles();

private:
    QWidget* macZone();
    void stagingChanged();

    Wiring wiring_;
    AddFileStaging* staging_;
    QVBoxLayout* column_;
    QWidget* divider_;
    AddFileStagingPane* pane_;
};

}  // namespace quillary::ui
