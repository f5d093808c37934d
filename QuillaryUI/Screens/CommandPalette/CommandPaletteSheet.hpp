#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QWidget>

#include "QuillaryCore/Navigation/CommandPaletteEntry.hpp"
#include "QuillaryUI/Components/SourceKind.hpp"
#include "QuillaryUI/LoadedData.hpp"
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSettingsIndex.hpp"
#include "QuillaryUI/Screens/Shows/ShowsViewModel.hpp"

class QLineEdit;
class QScrollArea;
class QLabel;
class QPropertyAnimation;

namespace quillary::ui {

class LiveDataLoader;
class CommandPaletteResults;

// The floating search over the palette's commands, the settings sections,
// the followed shows and the transcripts. Every command ends in one of the
// host's actions; the palette closes itself before anything runs. All rows
// are computed afresh from the query whenever they are read. Main thread.
class CommandPaletteSheet : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using TextAction = std::function<void(const std::string&)>;
    // Writes the host's "shown" flag; the palette only ever writes false.
    using PresentedBinding = std::function<void(bool)>;

    struct PaletteRow {
        enum class Kind { command, setting, show, transcript };
        using Item = std::variant<CommandPaletteEntry, CommandPaletteSettingsEntry, ShowsViewModel::ShowItem,
                                  TranscribedEpisodeRef>;

        std::string id;
        std::string title;
        std::string subtitle;
        std::string systemImage;
        std::string topGroup;
        std::optional<std::string> subGroup;
        Item item;

        Kind kind() const { return Kind(item.index()); }
    };
    struct Section {
        std::string group;
        std::optional<std::string> subGroup;
        std::vector<PaletteRow> entries;
        bool isFirstInTopGroup = false;
    };

    static constexpr int perCategoryCap = 5;
    static constexpr int width = 560;
    static constexpr int height = 420;

    // `liveData` may be none: commands and settings sections still work.
    // Left out, `checkForUpdates` runs the check the updater installed on
    // the shared bridge.
    CommandPaletteSheet(PresentedBinding isPresented, const LiveDataLoader* liveData, TextAction navigate,
                        TextAction addSource, Action openOneOff, Action refreshAll, Action toggleMode,
                        Action checkForUpdates = defaultCheckForUpdates(), QWidget* parent = nullptr);
    ~CommandPaletteSheet() override;

    static std::vector<CommandPaletteEntry> actionCommandEntries();
    static Action defaultCheckForUpdates();
    static QString sourceLabel(SourceKind kind);

    const std::vector<CommandPaletteEntry>& entries() const { return entries_; }
    const std::map<std::string, Action>& actions() const { return actions_; }

    QString query() const;
    void setQuery(const QString& query);
    int selectedIndex() const { return selectedIndex_; }

    std::vector<PaletteRow> filteredRows() const;
    std::vector<Section> groupedFiltered() const;
    std::vector<CommandPaletteSettingsEntry> settingsRows() const;
    std::vector<ShowsViewModel::ShowItem> showRows() const;
    std::vector<TranscribedEpisodeRef> transcriptRows() const;
    std::map<std::string, std::string> showTitleBySlug() const;

    void moveSelection(int step);
    // Closes the palette, then runs the highlighted row.
    void runSelected();
    // A click on the row at that flat position runs it at once.
    void clickRow(int flatIndex);

    QLineEdit* searchField() const { return search_; }
    CommandPaletteResults* results() const { return results_; }
    QLabel* emptyText() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Brings the highlighted row to the middle of the list.
    const QPropertyAnimation& scrollAnimation() const { return *scrollAnimation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildCommands(TextAction addSource, Action openOneOff, Action refreshAll, Action toggleMode,
                       Action checkForUpdates);
    void buildLayout();
    void styleScrollIndicator();
    void queryChanged();
    void displaySections();
    void select(int index);
    void scrollToSelection();
    void run(const PaletteRow& row);
    std::string trimmedQuery() const;

    PresentedBinding isPresented_;
    const LiveDataLoader* liveData_;
    TextAction navigate_;
    std::vector<CommandPaletteEntry> entries_;
    std::map<std::string, Action> actions_;
    int selectedIndex_ = 0;

    QLineEdit* search_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    CommandPaletteResults* results_ = nullptr;
    QLabel* empty_ = nullptr;
    QPropertyAnimation* scrollAnimation_ = nullptr;
};

}  // namespace quillary::ui
