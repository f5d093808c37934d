#pragma once

#include <initializer_list>
#include <string_view>

#include <QString>

namespace quillary::ui {

// The display text of an interface text, in the language `Localised`
// settled at launch. `key` is the English text with %lld in place of each
// whole number; `values` fill those places in order, written for the
// current locale. A key without a translation shows in English.
QString L(std::string_view key, std::initializer_list<long long> values = {});
// The lookup of a key whose places for texts are "%@"; `values` fill them in
// order after the lookup.
QString LText(std::string_view key, std::initializer_list<QString> values);
// The same lookup for a text known only at run time.
QString LDynamic(std::string_view key);

}  // namespace quillary::ui
