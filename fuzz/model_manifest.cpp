// The offline pack manifest, local and as fetched: its queries on every code it lists.
#include "core/offline/model_manifest.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace offline = core::offline;
    auto manifest = offline::ModelManifest::parse(fuzz::text(data, size));
    if (manifest) {
        const auto codes = manifest->codes();
        (void)manifest->selection(codes);
        (void)manifest->ensure_supported("0.1.0");
        for (const auto* file : manifest->packs())
            (void)manifest->remote_path(*file);
    }
    if (auto remote = offline::RemoteManifest::parse(std::string(fuzz::text(data, size))))
        (void)remote->download_size(remote->manifest.codes());
    return 0;
}
