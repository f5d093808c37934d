#pragma once

#include <string>

// The rows the export card shows before an import, and how a subscriptions
// import is written.
namespace quillary {

// One compared settings field whose imported value differs.
struct SettingsFieldDiff {
    // The field's name in camel case; the row's identity.
    std::string id;
    // The English caption.
    std::string label;
    std::string oldValue;
    std::string newValue;

    bool operator==(const SettingsFieldDiff&) const = default;
};

enum class ShowDiffStatus { added, changed, unchanged, removed };

// One show of either list.
struct ShowDiff {
    ShowDiff(std::string slug, std::string title, ShowDiffStatus status)
        : id(slug), slug(std::move(slug)), title(std::move(title)), status(status) {}

    // Always the slug; the row's identity.
    std::string id;
    std::string slug;
    std::string title;
    ShowDiffStatus status;

    bool operator==(const ShowDiff&) const = default;
};

enum class SubscriptionImportMode { overwrite, merge };

}  // namespace quillary
