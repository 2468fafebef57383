// A release of the generated tiny translation model (Uzbek and Karakalpak
// modules), enciphered the way the model channel serves it.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>
#include <mt_testkit.hpp>

#include "core/offline/model_key.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/offline/model_store.hpp"
#include "core/platform/temp_dir.hpp"

namespace core::offline::fixtures {

// Building one writes the plain model files into source, then keeps their enciphered bytes in
// memory beside a manifest that describes the plain files. Nothing reaches a store until install
// is called.
struct TinyRelease {
    platform::TempDir source = *platform::TempDir::create("tiny-model-");
    std::string manifest;                      // core_id "tiny", name "Tiny"
    std::map<std::string, std::string> sealed; // "core.gguf.enc" → enciphered bytes

    explicit TinyRelease(const model_crypto::ModelKey& key) {
        mt_testkit::TinySpec spec;
        spec.languages = {"uzn_Latn", "kaa_Cyrl"};
        auto model = mt_testkit::write_modular(source.path(), spec);
        std::string files;
        // Seals one model file and appends its entry to files. It captures by reference, so the
        // entries pile up in the order of the calls, core first.
        auto add = [&](const std::filesystem::path& file, const std::string& kind, const std::string& lang) {
            std::ifstream in(file, std::ios::binary);
            std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            auto bytes = std::as_bytes(std::span(content.data(), content.size()));
            auto enciphered = *key.encrypt(bytes);
            sealed[file.filename().string() + ".enc"] =
                std::string(reinterpret_cast<const char*>(enciphered.data()), enciphered.size());
            // Size and sha256 come from the plain content, so they can be checked only after
            // deciphering. The first entry gets no comma before it, later ones do, and the lang
            // field is left out when lang is empty, as for the core.
            files += fmt::format(R"({}{{"path":"{}","kind":"{}","size":{},"sha256":"{}"{}}})", files.empty() ? "" : ",",
                                 file.filename().string(), kind, content.size(), sha256_hex(bytes),
                                 lang.empty() ? "" : fmt::format(R"(,"lang":"{}")", lang));
        };
        add(model.core_path, "core", "");
        for (const auto& module : model.modules)
            add(module.path, "pack", module.code);
        manifest = fmt::format(R"({{"core_id":"tiny","name":"Tiny","files":[{}]}})", files);
    }

    // The manifest and every enciphered file except those left out, as an installed store.
    void install(const std::filesystem::path& folder, const std::set<std::string>& leave_out = {}) const {
        // Names in leave_out carry the .enc ending, as the keys of sealed do, for example
        // kaa_Cyrl.gguf.enc. The manifest goes in whole and still lists a file that was left out.
        for (const auto& [name, bytes] : sealed)
            if (!leave_out.contains(name))
                std::ofstream(folder / name, std::ios::binary) << bytes;
        (void)write_manifest(folder, manifest);
    }
};

} // namespace core::offline::fixtures
