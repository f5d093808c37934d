// How the query turns into the palette's rows and their sections.
#include "QuillaryUI/Screens/CommandPalette/CommandPaletteSheet.hpp"

#include <set>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Normalization.hpp"
#include "Platform/Unicode/Whitespace.hpp"
#include "QuillaryCore/Ingest/ShowDisplay.hpp"
#include "QuillaryCore/Navigation/CommandPaletteFilter.hpp"
#include "QuillaryUI/LiveDataLoader.hpp"
#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui {
namespace {

// Case and diacritics ignored, without a locale: "É" matches "e".
std::string folded(std::string_view text) {
    return platform::unicode::lowercased(platform::unicode::foldDiacritics(text));
}

// Only U+0020 separates words; other white space stays inside a word.
std::vector<std::string> wordsAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

const char* intentSymbol(SettingsIntent intent) {
    switch (intent) {
    case SettingsIntent::app: return "gearshape";
    case SettingsIntent::getContentIn: return "antenna.radiowaves.left.and.right";
    case SettingsIntent::transcribe: return "waveform";
    case SettingsIntent::deliver: return "folder";
    case SettingsIntent::autopilot: return "clock.arrow.2.circlepath";
    case SettingsIntent::connect: return "terminal";
    case SettingsIntent::privacy: return "lock.shield";
    }
    return "gearshape";
}

template <typename Item, typename Matches>
std::vector<Item> firstMatches(const std::vector<Item>& items, Matches matches) {
    std::vector<Item> kept;
    for (const Item& item : items) {
        if (int(kept.size()) == CommandPaletteSheet::perCategoryCap) break;
        if (matches(item)) kept.push_back(item);
    }
    return kept;
}

}  // namespace

QString CommandPaletteSheet::sourceLabel(SourceKind kind) { return L(labelKey(kind)); }

std::string CommandPaletteSheet::trimmedQuery() const {
    return platform::unicode::trimmingWhitespaceAndNewlines(query().toStdString());
}

std::vector<CommandPaletteSettingsEntry> CommandPaletteSheet::settingsRows() const {
    const std::string trimmed = trimmedQuery();
    if (trimmed.empty()) return {};
    const std::vector<std::string> words = wordsAtSpaces(folded(trimmed));
    return firstMatches(commandPaletteSettingsIndex(), [&](const CommandPaletteSettingsEntry& entry) {
        const std::string searched = folded(entry.keywords + " " + entry.title);
        for (const std::string& word : words) {
            if (searched.find(word) == std::string::npos) return false;
        }
        return true;
    });
}

std::vector<ShowsViewModel::ShowItem> CommandPaletteSheet::showRows() const {
    const std::string trimmed = trimmedQuery();
    if (trimmed.empty() || liveData_ == nullptr || !liveData_->showsVM()) return {};
    const std::string wanted = folded(trimmed);
    return firstMatches(liveData_->showsVM()->items, [&](const ShowsViewModel::ShowItem& item) {
        return folded(displayName(item.show)).find(wanted) != std::string::npos;
    });
}

std::vector<TranscribedEpisodeRef> CommandPaletteSheet::transcriptRows() const {
    const std::string trimmed = trimmedQuery();
    if (trimmed.empty() || liveData_ == nullptr) return {};
    const std::string wanted = folded(trimmed);
    return firstMatches(liveData_->transcribedEpisodes(), [&](const TranscribedEpisodeRef& episode) {
        return folded(episode.title).find(wanted) != std::string::npos;
    });
}

std::map<std::string, std::string> CommandPaletteSheet::showTitleBySlug() const {
    std::map<std::string, std::string> titles;
    if (liveData_ == nullptr || !liveData_->showsVM()) return titles;
    for (const ShowsViewModel::ShowItem& item : liveData_->showsVM()->items) {
        titles.try_emplace(item.show.slug, displayName(item.show));
    }
    return titles;
}

std::vector<CommandPaletteSheet::PaletteRow> CommandPaletteSheet::filteredRows() const {
    std::vector<PaletteRow> rows;
    const std::string commands = L("Commands").toStdString();
    for (const CommandPaletteEntry& entry : CommandPaletteFilter::filter(query().toStdString(), entries_)) {
        rows.push_back({"cmd." + entry.id, entry.title, entry.subtitle, entry.systemImage, commands, entry.group,
                        entry});
    }
    const std::string settings = L("Settings").toStdString();
    for (const CommandPaletteSettingsEntry& entry : settingsRows()) {
        rows.push_back({"setting." + entry.title, entry.title, title(entry.intent).toStdString(),
                        intentSymbol(entry.intent), settings, std::nullopt, entry});
    }
    const std::string shows = L("Shows").toStdString();
    for (const ShowsViewModel::ShowItem& item : showRows()) {
        rows.push_back({"show." + item.id, displayName(item.show),
                        sourceLabel(sourceKindFromRawString(item.show.source)).toStdString(), "mic", shows,
                        std::nullopt, item});
    }
    const std::string transcripts = L("Transcripts").toStdString();
    const std::map<std::string, std::string> showTitles = showTitleBySlug();
    for (const TranscribedEpisodeRef& episode : transcriptRows()) {
        const auto show = showTitles.find(episode.showSlug);
        rows.push_back({"transcript." + episode.guid, episode.title,
                        show == showTitles.end() ? episode.showSlug : show->second, "doc.text", transcripts,
                        std::nullopt, episode});
    }
    return rows;
}

std::vector<CommandPaletteSheet::Section> CommandPaletteSheet::groupedFiltered() const {
    std::vector<Section> sections;
    std::map<std::string, std::size_t> sectionByKey;
    std::set<std::string> topGroupsSeen;
    for (PaletteRow& row : filteredRows()) {
        const std::string key = row.topGroup + '\0' + row.subGroup.value_or("");
        auto found = sectionByKey.find(key);
        if (found == sectionByKey.end()) {
            const bool first = topGroupsSeen.insert(row.topGroup).second;
            sections.push_back({row.topGroup, row.subGroup, {}, first});
            found = sectionByKey.emplace(key, sections.size() - 1).first;
        }
        sections[found->second].entries.push_back(std::move(row));
    }
    return sections;
}

}  // namespace quillary::ui
