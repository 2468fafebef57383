#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
const std::string debian = "/usr/share/tesseract-ocr/5/tessdata/";

struct CliRun {
    int status;
    std::string output;
};

CliRun models(const std::string& arguments) {
    CliRun run{0, {}};
    FILE* pipe = ::popen(("'" RAVILO_CLI_PATH "' models " + arguments + " 2>&1").c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    run.status = WEXITSTATUS(::pclose(pipe));
    return run;
}

TEST(CliModels, ImportsListsAndRemovesLanguageData) {
    const fs::path root = fs::temp_directory_path() / ("cli-models-" + std::to_string(std::random_device{}()));
    const std::string dir = " --dir '" + (root / "td").string() + "'";
    fs::create_directories(root / "pack");
    fs::copy_file(debian + "uzb_cyrl.traineddata", root / "pack/uzb_cyrl.traineddata");

    EXPECT_EQ(models("import " + debian + "uzb_cyrl.traineddata" + dir).status, 0);
    EXPECT_EQ(models("import '" + (root / "pack").string() + "'" + dir).status, 0);
    const std::string size = std::to_string(fs::file_size(debian + "uzb_cyrl.traineddata"));
    EXPECT_EQ(models("list" + dir).output,
              "custom\tuzb_cyrl\t" + size + "\t" + (root / "td/custom/uzb_cyrl.traineddata").string() + "\n" +
              "pack\tuzb_cyrl\t" + size + "\t" + (root / "td/pack/uzb_cyrl.traineddata").string() + "\n");

    const CliRun ambiguous = models("remove uzb_cyrl" + dir);
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_NE(ambiguous.output.find("--variant"), std::string::npos);
    EXPECT_EQ(models("remove uzb_cyrl --variant pack" + dir).status, 0);
    EXPECT_FALSE(fs::exists(root / "td/pack/uzb_cyrl.traineddata"));
    EXPECT_EQ(models("remove rus" + dir).output, "error: model rus is not installed\n");
    EXPECT_EQ(models("import '" + (root / "pack/none.traineddata").string() + "'" + dir).status, 1);
    EXPECT_EQ(models("frobnicate" + dir).status, 2);
    fs::remove_all(root);
}

} // namespace
