#include "core/convert/soffice.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

#include <fmt/format.h>
#include <thread>

#include "core/platform/temp_dir.hpp"
#include "shell.hpp"

using namespace core;
using namespace core::convert;

namespace {

class Soffice : public testing::Test {
protected:
    void SetUp() override {
        auto found = find_soffice(std::nullopt);
        ASSERT_TRUE(found) << "LibreOffice is needed";
        program = *found;
    }

    // An office file made by LibreOffice itself from HTML (Latin, Cyrillic, Uzbek).
    std::filesystem::path make_source(const std::string& name, Format format) {
        auto html = folder.path() / "source.html";
        std::ofstream(html) << "<html><head><meta charset=\"utf-8\"></head><body>"
                               "<p>Latin words</p><p>Кириллица</p><p>O‘zbekcha matn</p></body></html>";
        auto path = folder.path() / name;
        auto made = soffice_convert(program, html, format, path, CancelToken());
        EXPECT_TRUE(made) << made.error().text();
        return path;
    }

    std::filesystem::path fake(const std::string& script) {
        auto path = folder.path() / "fake-soffice";
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    platform::TempDir folder = std::move(*platform::TempDir::create("ravilo-soffice-test"));
    std::filesystem::path program;
};

} // namespace

TEST(FindSoffice, PrefersTheConfiguredFileThenThePath) {
    auto folder = std::move(*platform::TempDir::create("ravilo-soffice-test"));
    auto chosen = folder.path() / "my soffice";
    std::ofstream(chosen) << "";
    auto bin = folder.path() / "bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin / "libreoffice") << "";
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("relative:" + bin.string() + ":/nonexistent").c_str(), 1);
    EXPECT_EQ(find_soffice("  " + chosen.string() + "\t"), chosen);
    EXPECT_EQ(find_soffice(std::string("   ")), bin / "libreoffice");
    EXPECT_EQ(find_soffice((folder.path() / "missing").string()), bin / "libreoffice");
    EXPECT_EQ(find_soffice(std::nullopt), bin / "libreoffice");
    // A relative configured path never runs a program of the current folder.
    const auto saved_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    EXPECT_EQ(find_soffice(std::string("my soffice")), bin / "libreoffice");
    EXPECT_EQ(find_soffice(std::string("./my soffice")), bin / "libreoffice");
    std::filesystem::current_path(saved_folder);
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(find_soffice(std::nullopt), std::nullopt);
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(Soffice, ConvertsDocxToPdf) {
    auto docx = make_source("-leading dash.docx", Format::Docx);
    auto pdf = folder.path() / "out.pdf";
    std::vector<Progress> seen;
    std::mutex lock;
    JobContext context([&](Progress p) { std::lock_guard g(lock); seen.push_back(p); });
    auto written = run_soffice(program, docx, *soffice_target(Format::Pdf), {}, pdf, context);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, pdf);
    auto text = shell_output("pdftotext '" + pdf.string() + "' -");
    EXPECT_NE(text.find("Кириллица"), std::string::npos) << text;
    EXPECT_NE(text.find("O‘zbekcha matn"), std::string::npos) << text;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Progress{"LibreOffice", 0, 1}));
    EXPECT_EQ(seen[1], (Progress{"LibreOffice", 1, 1}));
}

TEST_F(Soffice, ConvertsOdtAndDocToDocx) {
    for (auto [name, format] : {std::pair{"source.odt", Format::Odt}, std::pair{"source.doc", Format::Doc}}) {
        auto source = make_source(name, format);
        auto docx = folder.path() / (std::string(name) + ".docx");
        auto written = soffice_convert(program, source, Format::Docx, docx, CancelToken());
        ASSERT_TRUE(written) << written.error().text();
        auto xml = shell_output("unzip -p '" + docx.string() + "' word/document.xml");
        EXPECT_NE(xml.find("Кириллица"), std::string::npos) << name;
    }
}

TEST_F(Soffice, TwoConversionsAtOnceBothSucceed) {
    auto docx = make_source("source.docx", Format::Docx);
    Result<std::filesystem::path> results[2] = {fail(CoreError::cancelled()), fail(CoreError::cancelled())};
    std::thread jobs[2];
    for (int i = 0; i < 2; ++i)
        jobs[i] = std::thread([&, i] {
            results[i] = soffice_convert(program, docx, Format::Pdf, folder.path() / fmt::format("{}.pdf", i),
                                         CancelToken());
        });
    for (auto& job : jobs)
        job.join();
    for (auto& result : results) {
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_GT(std::filesystem::file_size(*result), 1000u);
    }
}

TEST_F(Soffice, MissingProgramIsToolMissing) {
    auto missing = folder.path() / "no-soffice";
    auto result = soffice_convert(missing, folder.path() / "a.docx", Format::Pdf, folder.path() / "a.pdf", CancelToken());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              CoreError::tool_missing("LibreOffice", missing.string() + ": No such file or directory (os error 2)"));
}

TEST_F(Soffice, NoResultIsAConversionErrorWithTheLog) {
    // Exit code 0 and no file: the log explains, the exit code is not believed.
    auto program = fake("echo 'Error: source file could not be loaded'; exit 0");
    auto input = folder.path() / "in.docx";
    auto result = soffice_convert(program, input, Format::Pdf, folder.path() / "out.pdf", CancelToken());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "conversion error: LibreOffice could not convert " + input.string() +
                                         " to pdf: Error: source file could not be loaded");
}

TEST_F(Soffice, ArgumentsKeepTheInputOutOfTheOptions) {
    // The fake prints its arguments into the log and then fails to convert.
    auto program = fake("for a in \"$@\"; do echo \"[$a]\"; done");
    auto input = std::filesystem::path("-env:UserInstallation=file:///tmp/evil.docx");
    auto result = soffice_convert(program, input, Format::Docx, folder.path() / "out.docx", CancelToken());
    ASSERT_FALSE(result);
    auto text = result.error().text();
    EXPECT_NE(text.find("[--convert-to]\n[docx:MS Word 2007 XML]"), std::string::npos) << text;
    EXPECT_NE(text.find("[" + std::filesystem::current_path().string() + "/-env:"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n[-env:UserInstallation=file:///tmp/evil"), std::string::npos) << text;
}

TEST_F(Soffice, CancelStopsTheRun) {
    auto program = fake("sleep 30");
    CancelToken cancel;
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.cancel();
    });
    auto result = soffice_convert(program, folder.path() / "a.docx", Format::Pdf, folder.path() / "a.pdf", cancel);
    canceller.join();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(ErrorKind::Cancelled));
}

TEST_F(Soffice, RefusesTargetsItDoesNotWrite) {
    auto result = soffice_convert(program, folder.path() / "a.docx", Format::Png, folder.path() / "a.png", CancelToken());
    EXPECT_EQ(result.error().text(), "conversion error: LibreOffice does not convert to png");
}
