/*
 * Pins down the error type shared by the core: the sentence shown for each kind, the debug form,
 * the mapping from service codes and the passing on of errors with TRY. Factory functions build
 * the errors, and `text`, `debug`, `kind` and `source` read them back. Strings are compared
 * exactly, so a changed wording has to be changed here as well. The small functions near the end
 * exist to exercise TRY.
 */
#include "core/error/core_error.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

// `label` becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct TextCase {
    const char* label;
    CoreError error;
    std::string_view text;
};

// Most kinds put a prefix before the detail, but unauthenticated, service and refused show their
// message unchanged. The model error picks its sentence by the kind of gap it holds.
const TextCase text_cases[] = {
    {"pdf", CoreError::pdf("bad xref"), "pdf error: bad xref"},
    {"ocr", CoreError::ocr("no image"), "ocr error: no image"},
    {"model_missing", CoreError::model_missing("uzb"), "model uzb is not installed"},
    {"convert", CoreError::convert("odd file"), "conversion error: odd file"},
    {"tool_missing", CoreError::tool_missing("LibreOffice", "install LibreOffice or set its path in settings"),
     "external tool LibreOffice is not available: install LibreOffice or set its path in settings"},
    {"network", CoreError::network("timed out"), "network error: timed out"},
    {"needs_internet", CoreError::needs_internet("kaa"), "kaa needs an internet connection"},
    {"checksum", CoreError::checksum("core.gguf"), "core.gguf does not match the manifest"},
    {"ai", CoreError::ai("quota"), "ai provider error: quota"},
    {"unauthenticated", CoreError::unauthenticated("token expired"), "token expired"},
    {"service", CoreError::service("boom"), "boom"},
    {"refused", CoreError::refused(RpcCode::NotFound, "no such user"), "no such user"},
    {"config", CoreError::config("bad key"), "configuration error: bad key"},
    {"model_core", CoreError::model({ModelGap::Core{}}), "the offline model is not installed"},
    {"model_language", CoreError::model({ModelGap::Language{"ru"}}), "the offline language pack ru is not installed"},
    {"model_unavailable", CoreError::model({ModelGap::Unavailable{"core.gguf", 503}}),
     "the model server answered 503 for core.gguf"},
    {"model_outdated", CoreError::model({ModelGap::AppOutdated{"2.1.0"}}),
     "the offline model needs Ravilo Rovidiz 2.1.0 or newer"},
    {"fair_minute", CoreError::fair_use(FairLimit::Minute), "too many offline translations in a minute"},
    {"fair_day", CoreError::fair_use(FairLimit::Day), "the daily fair-use volume for offline translation is used up"},
    {"cancelled", CoreError::cancelled(), "operation cancelled"},
};

class CoreErrorText : public testing::TestWithParam<TextCase> {};
TEST_P(CoreErrorText, ShowsTheFixedSentence) { EXPECT_EQ(GetParam().error.text(), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(CoreError, CoreErrorText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CoreError, IoKeepsPathAndOsError) {
    std::filesystem::path path = "/tmp/missing/file.txt";
    auto error = CoreError::io(path, std::make_error_code(std::errc::no_such_file_or_directory));
    // The path was passed as a named variable, so building the error must leave the caller's copy
    // intact.
    EXPECT_EQ(path, "/tmp/missing/file.txt");
    EXPECT_TRUE(error.text().starts_with("io error at /tmp/missing/file.txt: "));
    ASSERT_TRUE(error.source());
    EXPECT_EQ(*error.source(), std::errc::no_such_file_or_directory);
    // Skips to just after the first ": " and compares the rest with the system's text. This works
    // because the path itself holds no colon followed by a blank.
    EXPECT_EQ(error.text().substr(error.text().find(": ") + 2), io_error_text(*error.source()));
    EXPECT_FALSE(error.is_disk_full());
    // Disk full is told from the stored error code; the missing file above shares the kind and
    // answers false.
    EXPECT_TRUE(CoreError::io("/x", std::make_error_code(std::errc::no_space_on_device)).is_disk_full());
}

TEST(CoreError, OnlyIoHasASource) {
    EXPECT_FALSE(CoreError::cancelled().source());
    EXPECT_FALSE(CoreError::config("x").source());
    EXPECT_FALSE(CoreError::refused(RpcCode::NotFound, "x").source());
}

TEST(CoreError, RefusedShowsMessageLikeService) {
    // The two kinds differ in what they store, not in the text the user sees.
    EXPECT_EQ(CoreError::refused(RpcCode::NotFound, "gone").text(), CoreError::service("gone").text());
}

// One field stands in parentheses, several named fields in braces, and a kind without fields is
// just its name. Strings are quoted.
TEST(CoreError, DebugFormNamesVariantAndFields) {
    EXPECT_EQ(CoreError::cancelled().debug(), "Cancelled");
    EXPECT_EQ(CoreError::pdf("x").debug(), "Pdf(\"x\")");
    EXPECT_EQ(CoreError::refused(RpcCode::NotFound, "m").debug(), "Refused { code: NotFound, message: \"m\" }");
    EXPECT_EQ(CoreError::tool_missing("T", "h").debug(), "ToolMissing { tool: \"T\", hint: \"h\" }");
    // Only the start is compared, because the rest depends on how the system's error is printed.
    EXPECT_TRUE(CoreError::io("/a", std::make_error_code(std::errc::io_error)).debug().starts_with("Io { path: \"/a\", source: "));
    EXPECT_EQ(CoreError::fair_use(FairLimit::Day).debug(), "FairUse(Day)");
}

TEST(RpcCode, ParseIsExact) {
    EXPECT_EQ(parse_rpc_code("not_found"), RpcCode::NotFound);
    EXPECT_EQ(parse_rpc_code("permission_denied"), RpcCode::PermissionDenied);
    // Other case and surrounding blanks are refused. So are "unauthenticated" and "internal",
    // which are no RpcCode here and are handled by from_service_code instead.
    for (std::string_view text : {"NOT_FOUND", " not_found", "not_found ", "unauthenticated", "internal", ""})
        EXPECT_FALSE(parse_rpc_code(text)) << text;
}

// A code follows one of three ways: "unauthenticated" has its own kind, a code known to RpcCode
// becomes a refusal that keeps it, and the rest end as a plain service error.
TEST(CoreError, ServiceCodesMapOneWay) {
    EXPECT_EQ(CoreError::from_service_code("unauthenticated", "m").kind(), ErrorKind::Unauthenticated);
    auto refused = CoreError::from_service_code("already_exists", "m");
    ASSERT_TRUE(refused.as_refused());
    EXPECT_EQ(refused.as_refused()->code, RpcCode::AlreadyExists);
    EXPECT_EQ(CoreError::from_service_code("internal", "m").kind(), ErrorKind::Service);
}

Result<int> half(int x) {
    // The remainder of a negative odd number is -1, which also counts as true, so the test holds
    // for both signs.
    if (x % 2)
        return fail(CoreError::convert("odd"));
    return x / 2;
}
// TRY yields the value or returns the error from quarter at once. For 8 the steps are 4 and 2; for
// 6 the inner call gives 3 and the outer one fails.
Result<int> quarter(int x) { return half(TRY(half(x))); }
Result<void> check_even(int x) {
    // The value is dropped, but an error still leaves the function, here from a Result<int> into a
    // Result<void>.
    TRY(half(x));
    return {};
}

TEST(Try, PassesTheFirstErrorUp) {
    EXPECT_EQ(quarter(8).value(), 2);
    EXPECT_EQ(quarter(6).error().text(), "conversion error: odd");
    EXPECT_TRUE(check_even(2));
    EXPECT_FALSE(check_even(3));
}

} // namespace
} // namespace core
