#pragma once

#include <QColor>
#include <string_view>

namespace quillary::ui {

// A colour text made into an sRGB colour: "#" with six hex digits (eight
// with alpha), or "rgba(r,g,b,a)" with r, g, b from 0 to 255 and a from 0
// to 1. Never fails: a malformed hex text gives opaque black, a malformed
// rgba text a fully transparent colour.
QColor colorFromHex(std::string_view text);

}  // namespace quillary::ui
