/*
 * Resolves a language pair into a route, tokenizers and search settings, then translates lists of
 * texts with them. translate encodes the texts, sorts the non-empty ones by length, and hands them
 * to search in batches with one output limit per sentence. Each result is decoded and stored at
 * its text's input index. The caller's parameters override the beam size and length penalty that
 * resolve fills in.
 */
#include "translate.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace mt {

std::vector<std::int32_t> Direction::encode(const std::string& text) const {
    return source_tokenizer->encode(text, source_language);
}

std::string Direction::decode(const std::vector<std::int32_t>& ids) const { return target_tokenizer->decode(ids); }

// The tokenizers are borrowed from the model, so a Direction must not outlive it.
Direction resolve(const Model& model, const std::string& source, const std::string& target) {
    if (model.decoder.empty())
        throw std::runtime_error("model has no weights");
    Direction direction;
    direction.route = model.route(source, target);
    direction.search.beam_size = 1;
    direction.search.length_penalty = 1.0f;
    if (model.is_modular()) {
        // source_language stays empty on this path, so encode puts no language id in front; the
        // decoder starts from the target tokenizer's pad id.
        direction.source_tokenizer = model.language(source).tokenizer.get();
        direction.target_tokenizer = model.language(target).tokenizer.get();
        direction.search.decoder_start = direction.target_tokenizer->pad_id();
        direction.search.eos_id = direction.target_tokenizer->eos_id();
        direction.search.pad_id = direction.target_tokenizer->pad_id();
        return direction;
    }
    if (!model.tokenizer)
        throw std::runtime_error("model has no tokenizer");
    direction.source_tokenizer = model.tokenizer.get();
    direction.target_tokenizer = model.tokenizer.get();
    // One shared tokenizer serves both sides here, so the languages are told apart by ids: the
    // source's is put before the text, the target's is passed to the search as the forced token.
    // An unknown code throws in language_id.
    direction.source_language = model.tokenizer->language_id(source);
    direction.search.decoder_start = model.hparams.decoder_start_id;
    direction.search.forced_token = model.tokenizer->language_id(target);
    direction.search.eos_id = model.hparams.eos_id;
    direction.search.pad_id = model.hparams.pad_id;
    return direction;
}

// For 10 ids, ratio 1.5, extra 5, max_len 256, 1024 positions and padding_idx 1, the limit goes
// from 15 to 20, and neither 256 nor 1022 lowers it.
std::int32_t length_limit(const Model& model, std::size_t source_ids, const mt_translate_params& params) {
    const float scaled = std::floor(static_cast<float>(source_ids) * params.max_len_ratio);
    // Saturate instead of overflowing on absurd ratios.
    std::int64_t limit = std::isfinite(scaled) ? static_cast<std::int64_t>(std::clamp(scaled, -2e9f, 2e9f)) : 0;
    limit += params.max_len_extra;
    limit = std::min<std::int64_t>(limit, params.max_len);
    // Positions 0 to padding_idx are not counted as usable, which leaves max_positions -
    // padding_idx - 1.
    limit = std::min<std::int64_t>(limit, static_cast<std::int64_t>(model.hparams.max_positions) -
                                              model.hparams.padding_idx - 1);
    // Zero or negative limits, as from ratio 0 with no extra, still allow one step.
    return static_cast<std::int32_t>(std::max<std::int64_t>(limit, 1));
}

Translated translate(const Model& model, Session& session, const Direction& direction,
                     const std::vector<std::string>& texts, const mt_translate_params& params) {
    std::vector<std::vector<std::int32_t>> encoded;
    encoded.reserve(texts.size());
    // Empty texts get an empty entry so that encoded and texts share their indices.
    for (const auto& text : texts)
        encoded.push_back(text.empty() ? std::vector<std::int32_t>{} : direction.encode(text));
    // The empty text translates to the empty text; it needs no search.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            order.push_back(i);
    // Longest first puts sentences of similar length in one batch, which keeps padding low.
    // Lengths 3, 9, 5 give the order 1, 2, 0; equal lengths keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return encoded[a].size() > encoded[b].size(); });
    SearchConfig settings = direction.search;
    settings.beam_size = std::max(params.beam_size, 1);
    settings.length_penalty = params.length_penalty;
    Translated out;
    // Sized up front because results arrive in sorted order; slots of empty texts are never
    // written and stay empty.
    out.texts.resize(texts.size());
    if (order.empty())
        return out;
    // The top-k step asks for twice the beam per row; ggml aborts beyond the vocabulary.
    if (settings.beam_size > 1 && 2 * static_cast<std::int64_t>(settings.beam_size) > direction.target_vocab())
        throw std::runtime_error("beam size " + std::to_string(settings.beam_size) +
                                 " is too large for a target vocabulary of " + std::to_string(direction.target_vocab()));
    // At least 1, otherwise the loop below would not advance.
    const std::size_t batch = static_cast<std::size_t>(std::max(params.batch, 1));
    for (std::size_t first = 0; first < order.size(); first += batch) {
        // Polled once before each batch, so a running search is not interrupted from here. The
        // exception discards the batches already translated.
        if (params.abort_callback && params.abort_callback(params.abort_user_data) != 0)
            throw Aborted();
        const std::size_t last = std::min(order.size(), first + batch);
        std::vector<std::vector<std::int32_t>> sources;
        std::vector<std::int32_t> limits;
        for (std::size_t s = first; s < last; ++s) {
            const auto& ids = encoded[order[s]];
            sources.push_back(ids);
            limits.push_back(length_limit(model, ids.size(), params));
            out.source_tokens += ids.size();
        }
        const auto results = search(session, direction.route, sources, limits, settings);
        for (std::size_t k = 0; k < results.size(); ++k) {
            out.target_tokens += results[k].size();
            // Result k belongs to sorted place first + k, and order turns that into the input
            // index.
            out.texts[order[first + k]] = direction.decode(results[k]);
        }
    }
    return out;
}

} // namespace mt
