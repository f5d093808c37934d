#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Susurrant/Core/WhisperTokenizer.hpp"

namespace quillary {

// What the prompt biasing needs of a tokenizer: text to ids.
class WhisperPromptTokenizing {
public:
    virtual ~WhisperPromptTokenizing() = default;
    virtual std::vector<int> encode(const std::string& text) const = 0;
};

// The Whisper package's own tokenizer, passed through unchanged.
class WhisperTokenizerAdapter : public WhisperPromptTokenizing {
public:
    explicit WhisperTokenizerAdapter(std::shared_ptr<const susurrant::WhisperTokenizer> tokenizer)
        : tokenizer(std::move(tokenizer)) {}
    std::vector<int> encode(const std::string& text) const override { return tokenizer->encode(text); }

    std::shared_ptr<const susurrant::WhisperTokenizer> tokenizer;
};

}  // namespace quillary
