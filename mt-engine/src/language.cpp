/*
 * Loads and removes the language modules of a modular model, checks them against the core, and
 * picks the weights for one translation direction. A Language is built from one bundle and
 * measured against the core's Hparams, so the core has to be loaded first. Model keeps the
 * finished ones in modules, keyed by language code, and route() joins source layers, core encoder
 * and target embedding into a Route of plain pointers. A model that is not modular answers the
 * same queries from its tokenizer and core tensors.
 */
#include <cmath>
#include <limits>

#include "model.hpp"

namespace mt {
namespace {

[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(text); }

std::string modules_need_modular_core() {
    return std::string("language modules require a '") + modular_architecture + "' core";
}

} // namespace

// Decided by a key inside the file, so file names play no part when Model sorts its paths into
// core and modules.
bool Language::is_module(const std::string& path) { return Bundle::file_has_key(path, "lang.code"); }

std::string Language::code_of(const Bundle& bundle) {
    std::string code = bundle.str("lang.code", "");
    if (code.empty())
        raise("language module has no 'lang.code'");
    return code;
}

std::string Language::core_id_of(const Bundle& bundle) { return bundle.str("lang.core_id", ""); }

Language::Language(const Bundle& bundle, const Hparams& hparams, const BackendSet& backends, bool use_mmap) {
    code = code_of(bundle);
    core_id = core_id_of(bundle);
    vocab_size = static_cast<std::int32_t>(bundle.u32("lang.vocab_size"));
    tokenizer = Tokenizer::from_module(bundle);
    // The embedding below is required to have vocab_size rows, so this equality gives each
    // tokenizer piece a row of its own.
    if (tokenizer->piece_count() != vocab_size)
        raise("language '" + code + "': tokenizer has " + std::to_string(tokenizer->piece_count()) +
              " pieces but the module declares " + std::to_string(vocab_size));
    check_special_ids(hparams);
    // For code "de" the tensors are named "lang.de.embed", "lang.de.tgt" and "lang.de.enc.0."
    // onwards.
    const std::string prefix = "lang." + code + ".";
    TensorLoader loader(bundle, weights);
    embed = loader.require(prefix + "embed", {hparams.d_model, vocab_size});
    start = loader.require(prefix + "tgt", {hparams.d_model});
    require_f32(start);
    for (std::int32_t i = 0; i < hparams.lang_enc_layers; ++i)
        encoder.push_back(loader.encoder_layer(prefix + "enc." + std::to_string(i) + ".", modular::naming(),
                                               {hparams.d_model, hparams.enc_ffn}));
    loader.place(backends, use_mmap);
    create_suppress(hparams, backends);
}

Language::~Language() = default;

void Language::check_special_ids(const Hparams& hparams) const {
    const Tokenizer& t = *tokenizer;
    if (t.pad_id() != hparams.pad_id || t.bos_id() != hparams.bos_id || t.eos_id() != hparams.eos_id)
        raise("language '" + code + "': tokenizer special ids (pad " + std::to_string(t.pad_id()) + ", bos " +
              std::to_string(t.bos_id()) + ", eos " + std::to_string(t.eos_id()) + ") differ from the core");
}

void Language::create_suppress(const Hparams& hparams, const BackendSet& backends) {
    std::vector<float> values(static_cast<std::size_t>(vocab_size), 0.0f);
    // As an output bias, 0 leaves a score alone and minus infinity rules the token out. With 5
    // pieces, bos 0 and pad 1 the table is [-inf, -inf, 0, 0, 0]; eos stays allowed. Ids outside
    // the vocabulary are skipped rather than written out of bounds.
    for (const std::int32_t id : {hparams.pad_id, hparams.bos_id})
        if (id >= 0 && id < vocab_size)
            values[static_cast<std::size_t>(id)] = -std::numeric_limits<float>::infinity();
    // upload_table replaces the context of the store it is given, so the mask has mask_store to
    // itself and leaves weights alone.
    suppress = upload_table(mask_store, backends, values, vocab_size, 1, "suppress", "cannot allocate suppression mask");
}

void Model::check_core_id(const std::string& code, const std::string& module_core_id) const {
    // An empty id on either side means the match cannot be judged; the module is accepted and
    // warnings() reports it later.
    if (module_core_id.empty() || core_id.empty() || module_core_id == core_id)
        return;
    throw modular::CoreMismatch("language '" + code + "' was exported for core " + module_core_id.substr(0, 12) +
                                " but the loaded core is " + core_id.substr(0, 12));
}

void Model::add_languages(const std::vector<std::string>& paths) {
    if (!is_modular())
        raise(modules_need_modular_core());
    // Modules are staged first so that the call is all or nothing: if any path throws, staged is
    // destroyed and modules is unchanged.
    std::map<std::string, std::unique_ptr<Language>> staged;
    for (const auto& path : paths) {
        const Bundle bundle({path});
        const std::string code = Language::code_of(bundle);
        // Looking in staged as well catches the same language given twice in one call. It also
        // means merge below finds no clashing key and leaves nothing behind.
        if (modules.contains(code) || staged.contains(code))
            raise("language '" + code + "' is already loaded");
        check_core_id(code, Language::core_id_of(bundle));
        staged.emplace(code, std::make_unique<Language>(bundle, hparams, backends, use_mmap));
    }
    modules.merge(staged);
}

void Model::remove_language(const std::string& code) {
    // Called only for its exceptions: it throws for a model that is not modular and for an unknown
    // code. Erasing destroys the Language, so no Route or reference obtained from it may be used
    // afterwards.
    language(code);
    modules.erase(code);
}

const Language& Model::language(const std::string& code) const {
    if (!is_modular())
        raise("model has no language modules");
    const auto it = modules.find(code);
    if (it == modules.end())
        raise("language module '" + code + "' is not loaded");
    return *it->second;
}

bool Model::has_language(const std::string& code) const {
    if (is_modular())
        return modules.contains(code);
    return tokenizer && tokenizer->has_language(code);
}

std::vector<std::string> Model::languages() const {
    if (!is_modular())
        return tokenizer ? tokenizer->languages() : std::vector<std::string>{};
    std::vector<std::string> codes;
    for (const auto& [code, module] : modules)
        codes.push_back(code);
    return codes;
}

std::vector<ModuleWarning> Model::warnings() const {
    std::vector<ModuleWarning> list;
    for (const auto& [code, module] : modules) {
        // A module gets at most one warning; if both ids are empty, code 1 wins.
        if (module->core_id.empty())
            list.push_back({1, "language '" + code + "' has no lang.core_id; its compatibility with the core is unchecked"});
        else if (core_id.empty())
            list.push_back({2, "core has no mt.core.id; compatibility of language '" + code + "' is unchecked"});
    }
    return list;
}

Route Model::route(const std::string& source, const std::string& target) const {
    Route route;
    if (is_modular()) {
        const Language& src = language(source);
        const Language& tgt = language(target);
        route.source_embedding = src.embed;
        // The source language's own layers run ahead of the shared ones: 2 language layers and 6
        // core layers give a route of 8.
        for (const auto& layer : src.encoder)
            route.encoder_layers.push_back(&layer);
        for (const auto& layer : encoder)
            route.encoder_layers.push_back(&layer);
        route.target_embedding = tgt.embed;
        // The target embedding serves as the output projection too, so output scores line up with
        // the target module's piece ids and with its suppress mask.
        route.output = tgt.embed;
        route.start_vector = tgt.start;
        route.output_bias = tgt.suppress;
        route.pad_id = src.tokenizer->pad_id();
        return route;
    }
    // Here source and target are not looked at, and start_vector and output_bias stay null.
    route.source_embedding = enc_embed;
    for (const auto& layer : encoder)
        route.encoder_layers.push_back(&layer);
    route.target_embedding = dec_embed;
    route.output = output;
    route.pad_id = hparams.pad_id;
    return route;
}

} // namespace mt
