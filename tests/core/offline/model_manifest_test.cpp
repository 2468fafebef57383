/*
 * Checks how a model manifest is parsed and queried, with no network involved. Two helpers build
 * JSON text, a table feeds accepted and refused manifests to one parameterized test, and sample()
 * gives the selection and version tests a parsed manifest with a core and two packs. Errors are
 * compared as text, so a change of wording breaks these tests.
 */
#include "core/offline/model_manifest.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace core::offline {
namespace {

// Must stay above manifest_cases: both are built at start-up in the order they are defined, and
// the table's calls of file_json read this string through the default argument.
const std::string digest(64, 'a');

std::string file_json(std::string_view path, std::string_view kind, std::uint64_t size, std::string_view lang = "",
                      std::string_view sha = digest) {
    // Doubled braces are literal ones to fmt. The object stays open here so that lang can be added
    // before the closing brace.
    std::string entry = fmt::format(R"({{"path":"{}","kind":"{}","size":{},"sha256":"{}")", path, kind, size, sha);
    if (!lang.empty())
        entry += fmt::format(R"(,"lang":"{}")", lang);
    return entry + "}";
}

// The extra text goes in straight after core_id, so it must bring its own leading comma.
std::string manifest_json(const std::vector<std::string>& files, std::string_view extra = "") {
    std::string joined;
    for (const auto& f : files)
        joined += (joined.empty() ? "" : ",") + f;
    return fmt::format(R"({{"core_id":"m2024"{}, "files":[{}]}})", extra, joined);
}

struct ManifestCase {
    const char* label;
    std::string text;
    std::string error; // empty: accepted
};

// Sizes are unsigned in file_json, so negative_size edits the finished text: the 8 characters
// "size":1 become "size":-1. The double_dot row quotes an empty segment because nothing stands
// between the two dots. Labels become test names, so they must be unique and hold only letters,
// digits and underscores.
const ManifestCase manifest_cases[] = {
    {"valid", manifest_json({file_json("core.bin", "core", 1000), file_json("uz.bin", "pack", 10, "uzn_Latn")}), ""},
    {"no_files", manifest_json({}), "configuration error: model manifest must list exactly one core file"},
    {"two_cores", manifest_json({file_json("a", "core", 1), file_json("b", "core", 1)}),
     "configuration error: model manifest must list exactly one core file"},
    {"capital_core_is_a_module", manifest_json({file_json("a", "core", 1), file_json("b", "Core", 1)}),
     "configuration error: model manifest entry b is invalid"},
    {"double_dot", manifest_json({file_json("a..bin", "core", 1)}), "configuration error: invalid model name segment ''"},
    {"folder", manifest_json({file_json("x/a", "core", 1)}), "configuration error: invalid model name segment 'x/a'"},
    {"blank", manifest_json({file_json("a b", "core", 1)}), "configuration error: invalid model name segment 'a b'"},
    {"upper_case_digest", manifest_json({file_json("a", "core", 1, "", std::string(64, 'F'))}), ""},
    {"short_digest", manifest_json({file_json("a", "core", 1, "", std::string(63, 'a'))}),
     "configuration error: model manifest entry a is invalid"},
    {"zero_size", manifest_json({file_json("a", "core", 0)}), "configuration error: model manifest entry a is invalid"},
    {"repeated_path", manifest_json({file_json("a", "core", 1), file_json("a", "pack", 1, "ru")}),
     "configuration error: model manifest entry a is invalid"},
    {"bad_core_id", R"({"core_id":"../x","files":[]})", "configuration error: invalid model name segment '../x'"},
    {"bad_version", manifest_json({file_json("a", "core", 1)}, R"(,"min_app_version":"two")"),
     "configuration error: invalid app version 'two'"},
    {"unknown_members_ignored", manifest_json({file_json("a", "core", 1)}, R"(,"extra":[1,2],"name":null)"), ""},
    {"duplicate_member", R"({"core_id":"a","core_id":"b","files":[]})", "configuration error: model manifest: "},
    {"missing_member", R"({"files":[]})", "configuration error: model manifest: "},
    {"negative_size", manifest_json({file_json("a", "core", 1)}).replace(manifest_json({file_json("a", "core", 1)}).find("\"size\":1"), 8, "\"size\":-1"),
     "configuration error: model manifest: "},
};

class ManifestParse : public testing::TestWithParam<ManifestCase> {};
TEST_P(ManifestParse, AcceptsOnlyValidReleases) {
    auto manifest = ModelManifest::parse(GetParam().text);
    if (GetParam().error.empty()) {
        EXPECT_TRUE(manifest) << manifest.error().text();
    } else {
        ASSERT_FALSE(manifest);
        // Compares the start only: some rows give just the prefix "configuration error: model
        // manifest: " and leave the detail after it open.
        EXPECT_TRUE(manifest.error().text().starts_with(GetParam().error)) << manifest.error().text();
    }
}
INSTANTIATE_TEST_SUITE_P(ModelManifest, ManifestParse, testing::ValuesIn(manifest_cases),
                         [](const auto& info) { return std::string(info.param.label); });

ModelManifest sample() {
    // Dereferenced without a check, so this text has to remain a valid manifest.
    return *ModelManifest::parse(manifest_json({file_json("core.bin", "core", 1000), file_json("uz.bin", "pack", 10, "uzn_Latn"),
                                                file_json("kaa.bin", "pack", 20, "kaa_Cyrl")},
                                               R"(,"min_app_version":"0.2.14")"));
}

TEST(ModelManifest, SelectionAndDownloadSize) {
    auto manifest = sample();
    // The repeated kaa_Cyrl yields one pack, and it comes first although the manifest lists uz.bin
    // ahead of it.
    std::vector<std::string> codes{"kaa_Cyrl", "uzn_Latn", "kaa_Cyrl"};
    auto selection = *manifest.selection(codes);
    ASSERT_EQ(selection.packs.size(), 2u);
    EXPECT_EQ(selection.packs[0]->path, "kaa.bin");
    // A stored file is 28 bytes longer than its plain content, so the sum is 1030 + 84 = 1114.
    // With no codes the core alone remains: 1000 + 28 = 1028.
    EXPECT_EQ(selection.total(), 1000u + 10 + 20 + 3 * 28);
    EXPECT_EQ(manifest.selection({}).value().total(), 1028u);
    std::vector<std::string> missing{"ru"};
    EXPECT_EQ(manifest.selection(missing).error().text(), "configuration error: the offline model has no language ru");
    EXPECT_EQ(manifest.remote_path(*manifest.core()), "m2024/core.bin.enc");
    EXPECT_EQ(manifest.core()->artifacts(), (std::vector<std::string>{"core.bin", "core.bin.enc", "core.bin.enc.part"}));
}

TEST(ModelManifest, AppVersionCheck) {
    auto manifest = sample();
    EXPECT_FALSE(manifest.requires_newer_app("0.2.14"));
    // A version that cannot be parsed is let through, as an equal one is; an older one gets the
    // required version back.
    EXPECT_FALSE(manifest.requires_newer_app("not a version"));
    EXPECT_EQ(manifest.requires_newer_app("0.2.13"), "0.2.14");
    EXPECT_EQ(manifest.ensure_supported("0.1.0").error().text(), "the offline model needs Ravilo Rovidiz 0.2.14 or newer");
}

TEST(ModelManifest, DigestComparisonIgnoresCase) {
    std::string_view content = "abc";
    auto bytes = std::as_bytes(std::span(content.data(), content.size()));
    ModelFile file{"a", "core", 3, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"};
    EXPECT_TRUE(file.matches(bytes));
    // The bytes and digest still agree, so the length alone (3 against 4) causes the refusal.
    file.size = 4;
    EXPECT_FALSE(file.matches(bytes));
    EXPECT_EQ(file.mismatch().text(), "a does not match the manifest");
}

TEST(ModelManifest, KarakalpakCodesMapBothWays) {
    EXPECT_EQ(catalog_to_model("kaa"), "kaa_Cyrl");
    EXPECT_EQ(catalog_to_model("KAA"), "KAA");
    EXPECT_EQ(model_to_catalog("kaa_Cyrl"), "kaa");
    EXPECT_EQ(model_to_catalog("uzn_Latn"), "uzn_Latn");
}

TEST(ModelManifest, MissingLocalManifestMeansNotInstalled) {
    EXPECT_EQ(ModelManifest::read("/nonexistent/store").error().text(), "the offline model is not installed");
}

} // namespace
} // namespace core::offline
