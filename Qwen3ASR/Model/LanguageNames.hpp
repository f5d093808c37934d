#pragma once

#include <string>

namespace qwen3asr::LanguageNames {

// The English language name the Qwen3 prompts and word splitting expect:
// a code such as "en", "pt-BR" or "yue" becomes "English", "Portuguese" or
// "Cantonese" (region and script left off); a name, or a text that no
// locale data knows, is returned as given.
std::string modelLanguageName(const std::string& language);

}  // namespace qwen3asr::LanguageNames
