// Text to token ids and back over a SentencePiece model stored in a GGUF
// file: the core kind (offset ids, language table) or a module's own kind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace mt {

class Bundle;
class Normalizer;

class Tokenizer {
public:
    Tokenizer();
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Null when the bundle carries no SentencePiece model.
    static std::unique_ptr<Tokenizer> from_bundle(const Bundle& bundle);
    static std::unique_ptr<Tokenizer> from_module(const Bundle& bundle);

    std::vector<std::int32_t> encode(const std::string& text, std::optional<std::int32_t> language) const;
    std::vector<std::int32_t> encode(const std::string& text, const std::string& code) const;
    std::string decode(const std::vector<std::int32_t>& ids) const;
    std::int32_t language_id(const std::string& code) const;
    bool has_language(const std::string& code) const { return m_language_ids.contains(code); }
    std::vector<std::string> languages() const;

    std::int32_t offset() const { return m_offset; }
    std::int32_t unk_id() const { return m_unk_id; }
    std::int32_t eos_id() const { return m_eos_id; }
    std::int32_t pad_id() const { return m_pad_id; }
    std::int32_t bos_id() const { return m_bos_id; }
    std::int32_t piece_count() const { return m_piece_count; }

private:
    void load_spm(const Bundle& bundle);

    std::unique_ptr<sentencepiece::SentencePieceProcessor> m_processor;
    std::unique_ptr<Normalizer> m_normalizer;
    std::int32_t m_offset = 0;
    std::int32_t m_unk_id = 0;
    std::int32_t m_eos_id = 0;
    std::int32_t m_pad_id = 0;
    std::int32_t m_bos_id = -1;
    std::int32_t m_piece_count = 0;
    std::unordered_map<std::string, std::int32_t> m_language_ids;
    std::unordered_set<std::int32_t> m_special_ids;
};

} // namespace mt
