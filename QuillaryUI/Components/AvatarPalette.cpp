#include "QuillaryUI/Components/AvatarPalette.hpp"

#include <cstdint>
#include <vector>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"

namespace quillary::ui {
namespace {

AvatarColors pair(double r1, double g1, double b1, double r2, double g2, double b2) {
    return {QColor::fromRgbF(float(r1), float(g1), float(b1)), QColor::fromRgbF(float(r2), float(g2), float(b2))};
}

std::vector<std::u32string> piecesAtSpaces(std::string_view name) {
    std::vector<std::u32string> pieces;
    std::u32string piece;
    for (char32_t scalar : platform::unicode::scalars(name)) {
        if (scalar != U' ') {
            piece += scalar;
            continue;
        }
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

}  // namespace

const std::array<AvatarColors, AvatarPalette::size>& AvatarPalette::colors() const {
    static const std::array<AvatarColors, size> table = {
        pair(0, 0.48, 1, 0.03, 0.39, 0.63),        pair(0.36, 0.42, 0.94, 0.23, 0.28, 0.77),
        pair(0.16, 0.8, 0.25, 0.12, 0.48, 0.22),   pair(1, 0.23, 0.19, 0.77, 0.24, 0.19),
        pair(0.85, 0.22, 0.6, 0.55, 0.15, 0.8),    pair(1, 0.6, 0, 0.8, 0.4, 0),
        pair(0.2, 0.78, 0.89, 0.1, 0.5, 0.65),     pair(0.56, 0.35, 0.97, 0.38, 0.22, 0.72),
    };
    return table;
}

AvatarColors AvatarPalette::colors(std::string_view text) const { return colors()[index(text)]; }

std::size_t AvatarPalette::index(std::string_view text) {
    std::uint64_t hash = 0;  // unsigned arithmetic wraps exactly like two's complement
    for (char32_t scalar : platform::unicode::scalars(text)) hash = hash * 31 + scalar;
    const auto signedHash = static_cast<std::int64_t>(hash);
    // |INT64_MIN| does not fit; its magnitude is a multiple of 8, so entry 0.
    const std::uint64_t magnitude = signedHash < 0 ? (~hash + 1) : hash;
    return static_cast<std::size_t>(magnitude % size);
}

std::string AvatarPalette::hubInitials(std::string_view name) {
    const std::vector<std::u32string> pieces = piecesAtSpaces(name);
    if (pieces.empty()) return "??";
    std::u32string picked = pieces.size() == 1 ? pieces[0].substr(0, 2) : std::u32string{pieces[0][0], pieces[1][0]};
    return platform::unicode::uppercased(platform::unicode::utf8(picked));
}

}  // namespace quillary::ui
