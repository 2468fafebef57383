#include "core/crash/crash_report.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace {

using core::crash::CrashReport;
using core::crash::scrub;

const std::filesystem::path home = "/home/dilnoza";

struct ScrubCase {
    const char* label;
    std::string_view input;
    std::string_view expected;
};

const ScrubCase scrub_cases[] = {
    {"home_twice", "/home/dilnoza/a.docx and /home/dilnoza/b", "~/a.docx and ~/b"},
    {"home_other_separator", R"(C:\home\dilnoza\x)", R"(C:~\x)"},
    {"header_bearer", "Authorization: Bearer abc.DEF-123", "Authorization: [redacted]"},
    {"bearer_any_case", "sent bEaReR   tok/en+== then", "sent [redacted] then"},
    {"jwt", "t eyJhbGciOiJI.eyJzdWIiOiIx.sig_1 end", "t [redacted] end"},
    {"jwt_short_head", "eyJabcdefg.abcdefgh.x", "eyJabcdefg.abcdefgh.x"},
    {"jwt_short_middle", "eyJabcdefgh.abcdefg.x", "eyJabcdefgh.abcdefg.x"},
    {"key_value", "password = hunter2&next=1", "password = [redacted]&next=1"},
    {"api_key_forms", "API-KEY:a1 api_key=b2 ApiKey=c3", "API-KEY:[redacted] api_key=[redacted] ApiKey=[redacted]"},
    {"word_ending_in_key", "monkey=banana", "monkey=banana"},
    {"compound_keys", "access_token=abc123 refresh_token=zzz client_secret=qqq",
     "access_token=[redacted] refresh_token=[redacted] client_secret=[redacted]"},
    {"json_camel_key", R"({"refreshToken":"opaque-refresh-123","n":1})", R"({"refreshToken":[redacted],"n":1})"},
    {"json_api_key", R"({"apiKey": "sk live 1"})", R"({"apiKey": [redacted]})"},
    {"quoted_value", R"(key: "quoted secret" rest)", R"(key: [redacted] rest)"},
    {"opaque_run", "id Zx81qPm0Lw2Ns7Vb4Tk9Rj3Hy6Fd5Gc1Aa end", "id [redacted] end"},
    {"opaque_31_stays", "Zx81qPm0Lw2Ns7Vb4Tk9Rj3Hy6Fd5Gc", "Zx81qPm0Lw2Ns7Vb4Tk9Rj3Hy6Fd5Gc"},
    {"mangled_name_stays", "app(_ZN4core5crash12panic_reportERKNS0_12CrashContextE+0x1f)",
     "app(_ZN4core5crash12panic_reportERKNS0_12CrashContextE+0x1f)"},
    {"snake_name_stays", "remove_stale_temporaries_of_the_folder", "remove_stale_temporaries_of_the_folder"},
    {"email", "write to aziz.k+x@mail.example.uz today", "write to [email] today"},
};

class Scrub : public testing::TestWithParam<ScrubCase> {};

TEST_P(Scrub, RemovesSecretsAndKeepsTheRest) { EXPECT_EQ(scrub(GetParam().input, home), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(CrashReport, Scrub, testing::ValuesIn(scrub_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CrashReportScrub, RootOrEmptyHomeLeavesPathsAlone) {
    EXPECT_EQ(scrub("/etc/x", std::filesystem::path("/")), "/etc/x");
    EXPECT_EQ(scrub("/etc/x", std::filesystem::path()), "/etc/x");
    EXPECT_EQ(scrub("/etc/x", std::nullopt), "/etc/x");
}

struct CutCase {
    const char* label;
    std::size_t limit;
    std::string_view text;
    std::string_view kept;
};

const CutCase cut_cases[] = {
    {"zero", 0, "abc", ""},
    {"exact", 3, "abc", "abc"},
    {"one_over", 2, "abc", "ab"},
    {"one_under", 4, "abc", "abc"},
    {"cyrillic", 3, "Салом", "Сал"},
    {"cyrillic_exact", 5, "Салом", "Салом"},
};

class Cut : public testing::TestWithParam<CutCase> {};

TEST_P(Cut, KeepsWholeCharacters) {
    core::config::CrashSettings settings;
    settings.message_limit = GetParam().limit;
    CrashReport report;
    report.message = std::string(GetParam().text);
    EXPECT_EQ(report.sanitized(settings, std::nullopt).message, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(CrashReport, Cut, testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CrashReportSanitized, ScrubsBeforeCuttingAndLeavesIdentityFields) {
    core::config::CrashSettings settings;
    settings.message_limit = 12;
    settings.backtrace_limit = 100;
    settings.log_limit = 100;
    CrashReport report;
    report.device_id = "token=keep-as-is";
    report.message = "token=abcdefghijklmnop";
    const CrashReport clean = report.sanitized(settings, home);
    // Cut first, "token=abcdef" would have survived in part.
    EXPECT_EQ(clean.message, "token=[redac");
    EXPECT_EQ(clean.device_id, "token=keep-as-is");
    EXPECT_EQ(report.message, "token=abcdefghijklmnop");
}

TEST(CrashReportJson, WritesFifteenKeysInOrderAndReadsThemBack) {
    CrashReport report{"d", "0.2.14", "linux", "6.1", "x86_64", "uz", "panic", "boom \"q\"", "a.cpp:3", "f\ng",
                       "Салом", "main", -5, "home", true};
    const std::string json = report.to_json();
    EXPECT_EQ(json, R"({"deviceId":"d","version":"0.2.14","os":"linux","osVersion":"6.1","arch":"x86_64",)"
                    R"("locale":"uz","kind":"panic","message":"boom \"q\"","location":"a.cpp:3","backtrace":"f\ng",)"
                    R"("logTail":"Салом","thread":"main","occurredAt":-5,"screen":"home","offlineMode":true})");
    EXPECT_EQ(CrashReport::from_json(json).value(), report);
    EXPECT_EQ(report.to_message().dump().substr(0, 12), R"({"arch":"x86)");
}

struct ReadCase {
    const char* label;
    std::string_view text;
    bool reads;
};

const ReadCase read_cases[] = {
    {"empty_object", " {} ", true},
    {"extra_key", R"({"kind":"panic","extra":[1,{"a":null}]})", true},
    {"kind_twice", R"({"kind":"panic","kind":"panic"})", false},
    {"second_object", R"({} {})", false},
    {"text_not_string", R"({"message":3})", false},
    {"null_text", R"({"message":null})", false},
    {"time_fraction", R"({"occurredAt":1.5})", false},
    {"time_past_i64", R"({"occurredAt":9223372036854775808})", false},
    {"time_max", R"({"occurredAt":9223372036854775807})", true},
    {"offline_not_bool", R"({"offlineMode":1})", false},
    {"not_json", R"({"kind":)", false},
};

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, AcceptsOnlyOneWellTypedObject) { EXPECT_EQ(CrashReport::from_json(GetParam().text).has_value(), GetParam().reads); }

INSTANTIATE_TEST_SUITE_P(CrashReport, Read, testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CrashReportJson, EmptyObjectReadsAsDefaults) { EXPECT_EQ(CrashReport::from_json("{}").value(), CrashReport{}); }

TEST(CrashReportAssembly, PanicAndUncleanExitCarryTheLogTail) {
    test_support::TempDir dir;
    const core::applog::AppLog log(dir / "app.log", 1 << 20);
    log.record(core::applog::SessionStarted{"0.2.14"});
    log.record(core::applog::Screen{"viewer"});
    core::config::CrashSettings settings;
    settings.log_lines = 1;
    settings.log_max_bytes = 1000;
    const core::crash::CrashContext context{"dev", "0.2.14", "linux", "6", "x86_64", "ru", "viewer", true};
    const CrashReport panic = core::crash::panic_report(context, {"boom", "a.cpp:1", "", "frames"}, log, settings);
    EXPECT_EQ(panic.kind, "panic");
    EXPECT_EQ(panic.thread, "unnamed");
    EXPECT_TRUE(panic.log_tail.ends_with("INFO screen viewer")) << panic.log_tail;
    EXPECT_EQ(panic.screen, "viewer");
    EXPECT_GT(panic.occurred_at, 0);
    const CrashReport unclean = core::crash::unclean_exit_report(context, log, settings);
    EXPECT_EQ(unclean.kind, "unclean_exit");
    EXPECT_EQ(unclean.message, "");
    EXPECT_EQ(unclean.thread, "");
    EXPECT_EQ(unclean.log_tail, panic.log_tail);
}

} // namespace
