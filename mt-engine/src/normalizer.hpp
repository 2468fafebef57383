// Text rules a language module applies before its tokenizer: NFC, character
// maps, context replacements and look-alike letters, read from JSON.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mt {

class NormalizerRule {
public:
    virtual ~NormalizerRule() = default;
    virtual std::u32string apply(const std::u32string& text) const = 0;
};

class Normalizer {
public:
    // Raises the reader's or the rules' message on a malformed text.
    static std::unique_ptr<Normalizer> from_json(std::string_view text);
    // Text that is not valid UTF-8 comes back unchanged.
    std::string apply(const std::string& text) const;

private:
    std::vector<std::unique_ptr<NormalizerRule>> m_rules;
};

} // namespace mt
