#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QMetaType>

namespace quillary::ui {

// The way the user chose to add something, on the Add tab or in the add
// router. Travels as itself under "route" of "quillary.addRoute".
struct AddRoute {
    enum class Kind { podcast, instagram, oneOff, youtube, opml, genericSubscribe, localImport, csvList, folderWatch };
    Kind kind = Kind::podcast;
    // Only the podcast, Instagram and one-off routes carry one.
    std::optional<std::string> prefill;

    bool operator==(const AddRoute&) const = default;
};

// The case name, without the prefill ("oneOff", "csvList" …).
std::string_view caseName(AddRoute::Kind kind);

}  // namespace quillary::ui

Q_DECLARE_METATYPE(quillary::ui::AddRoute)
