#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QColor>

namespace quillary::ui {

// The two colours of an avatar's gradient.
struct AvatarColors {
    QColor first;
    QColor second;
    bool operator==(const AvatarColors&) const = default;
};

// The one table of avatar colours every list of the interface uses, chosen
// by a hash of a text (a show's slug) so a show keeps its colours everywhere
// and across launches.
class AvatarPalette {
public:
    static constexpr std::size_t size = 8;

    const std::array<AvatarColors, size>& colors() const;
    // hash = hash × 31 + scalar over the text's scalars, wrapping in signed
    // 64 bits; the entry at |hash| mod 8.
    AvatarColors colors(std::string_view text) const;
    static std::size_t index(std::string_view text);

    // The data hub's initials: split at U+0020 only; none "??", one piece its
    // first two characters, more the first character of the first two pieces;
    // upper-cased.
    static std::string hubInitials(std::string_view name);
};

}  // namespace quillary::ui
