/*
 * Turns text into model token ids and back through a SentencePiece processor loaded from a bundle.
 * Two factories fill the same object: from_bundle reads the offset, control ids and language table
 * from bundle keys, while from_module takes the control ids from the SentencePiece model and
 * leaves the offset at 0. Encoding normalizes if a normalizer is set, splits into pieces, shifts
 * them by the offset and appends eos; decoding drops special ids and undoes the shift. Both need
 * an object made by a factory, since only load_spm creates the processor.
 */
#include "tokenizer.hpp"

#include <algorithm>
#include <stdexcept>

#include <sentencepiece_processor.h>

#include "bundle.hpp"
#include "normalizer.hpp"

namespace mt {
namespace {

const std::string model_key = "tokenizer.spm.model";

void check(const sentencepiece::util::Status& status) {
    if (!status.ok())
        throw std::runtime_error("sentencepiece: " + status.ToString());
}

// The cast wraps, so a stored 4294967295 becomes -1, the value m_bos_id starts with.
std::int32_t as_int(std::uint32_t value) { return static_cast<std::int32_t>(value); }

} // namespace

// Defined here because the header only forward-declares the processor and the normalizer, and
// unique_ptr needs complete types to delete them.
Tokenizer::Tokenizer() = default;
Tokenizer::~Tokenizer() = default;

void Tokenizer::load_spm(const Bundle& bundle) {
    const auto bytes = bundle.bytes(model_key);
    m_processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
    check(m_processor->LoadFromSerializedProto(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    // Kept as the exclusive upper bound that decode tests pieces against.
    m_piece_count = m_processor->GetPieceSize();
}

std::unique_ptr<Tokenizer> Tokenizer::from_bundle(const Bundle& bundle) {
    if (!bundle.has_key(model_key))
        return nullptr;
    auto tokenizer = std::make_unique<Tokenizer>();
    tokenizer->load_spm(bundle);
    tokenizer->m_offset = as_int(bundle.u32("tokenizer.spm.offset"));
    tokenizer->m_unk_id = as_int(bundle.u32("tokenizer.unk_id"));
    tokenizer->m_eos_id = as_int(bundle.u32("tokenizer.eos_id"));
    tokenizer->m_pad_id = as_int(bundle.u32("tokenizer.pad_id"));
    tokenizer->m_bos_id = as_int(bundle.u32("tokenizer.bos_id"));
    const auto codes = bundle.strings("tokenizer.lang.codes");
    const auto ids = bundle.ints("tokenizer.lang.ids");
    // The two lists are paired by index, so they must have equal length.
    if (codes.size() != ids.size())
        throw std::runtime_error("tokenizer language table is inconsistent");
    // emplace keeps the first id when a code occurs twice.
    for (std::size_t i = 0; i < codes.size(); ++i)
        tokenizer->m_language_ids.emplace(codes[i], ids[i]);
    for (const std::int32_t id : bundle.ints("tokenizer.special_ids"))
        tokenizer->m_special_ids.insert(id);
    return tokenizer;
}

// A missing model throws here instead of giving null. The language table stays empty, so encode
// with a language code throws on the result.
std::unique_ptr<Tokenizer> Tokenizer::from_module(const Bundle& bundle) {
    if (!bundle.has_key(model_key))
        throw std::runtime_error("language module has no tokenizer");
    auto tokenizer = std::make_unique<Tokenizer>();
    tokenizer->load_spm(bundle);
    const auto& spm = *tokenizer->m_processor;
    // SentencePiece reports an undefined id as -1. Pad and eos are required because resolve uses
    // them to start and end the decoder; unk and bos may be missing.
    if (spm.pad_id() < 0 || spm.eos_id() < 0)
        throw std::runtime_error("language tokenizer must define pad and eos ids");
    tokenizer->m_unk_id = spm.unk_id();
    tokenizer->m_eos_id = spm.eos_id();
    tokenizer->m_pad_id = spm.pad_id();
    tokenizer->m_bos_id = spm.bos_id();
    if (bundle.has_key("lang.normalize"))
        tokenizer->m_normalizer = Normalizer::from_json(bundle.str("lang.normalize", ""));
    for (const int id : {spm.pad_id(), spm.unk_id(), spm.bos_id(), spm.eos_id()})
        if (id >= 0)
            tokenizer->m_special_ids.insert(id);
    return tokenizer;
}

// With offset 1, language 7 and pieces 5, unknown, 9 the result is 7, 6, m_unk_id, 10, m_eos_id.
// Without a language the first id is left out.
std::vector<std::int32_t> Tokenizer::encode(const std::string& text, std::optional<std::int32_t> language) const {
    const std::string input = m_normalizer ? m_normalizer->apply(text) : text;
    std::vector<int> pieces;
    check(m_processor->Encode(input, &pieces));
    std::vector<std::int32_t> ids;
    ids.reserve(pieces.size() + 2);
    if (language)
        ids.push_back(*language);
    // The unknown piece maps to the configured id and is not shifted, as that id need not equal
    // the piece plus the offset.
    const int spm_unk = m_processor->unk_id();
    for (const int piece : pieces)
        ids.push_back(piece == spm_unk ? m_unk_id : piece + m_offset);
    ids.push_back(m_eos_id);
    return ids;
}

std::vector<std::int32_t> Tokenizer::encode(const std::string& text, const std::string& code) const {
    return encode(text, language_id(code));
}

std::string Tokenizer::decode(const std::vector<std::int32_t>& ids) const {
    std::vector<int> pieces;
    pieces.reserve(ids.size());
    for (const std::int32_t id : ids) {
        if (m_special_ids.contains(id))
            continue;
        // Widened to 64 bits so that the subtraction cannot overflow. With offset 1 and 100
        // pieces, id 0 gives -1 and id 101 gives 100; both are skipped.
        const std::int64_t piece = static_cast<std::int64_t>(id) - m_offset;
        if (piece < 0 || piece >= m_piece_count)
            continue;
        pieces.push_back(static_cast<int>(piece));
    }
    std::string text;
    check(m_processor->Decode(pieces, &text));
    return text;
}

std::int32_t Tokenizer::language_id(const std::string& code) const {
    const auto it = m_language_ids.find(code);
    if (it == m_language_ids.end())
        throw std::runtime_error("unknown language '" + code + "'");
    return it->second;
}

std::vector<std::string> Tokenizer::languages() const {
    std::vector<std::string> codes;
    codes.reserve(m_language_ids.size());
    for (const auto& [code, id] : m_language_ids)
        codes.push_back(code);
    // The hash map has no defined order; sorting makes the list repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace mt
