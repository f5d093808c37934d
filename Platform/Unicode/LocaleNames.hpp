#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

// The name of a language code ("en") in a locale ("en_US", "de"), as ICU's
// locale data writes it; nothing when the data has no name for the code.
std::optional<std::string> languageDisplayName(std::string_view languageCode, std::string_view localeIdentifier);

// The identifier of the process's default locale, as ICU reports it.
std::string defaultLocaleIdentifier();

}  // namespace platform::unicode
