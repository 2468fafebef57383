// What the slide editor costs a frame, headless (layout and draw lists, no
// GL): 20, 100 and 300-slide decks of text-heavy slides, idle, while a shape
// is dragged and while its text is typed into; the save of a 30 MB deck; and
// a PDF export beside LibreOffice converting the same file directly.
#include <random>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/widgets/slide_editor/slide_editor.hpp"
#include "core/convert/soffice.hpp"
#include "core/document/io.hpp"
#include "core/pdf/image_file.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace se = app::widgets::slide_editor;
namespace pres = core::document::presentation;

// 90 characters. A paragraph holds it twice and a box has four paragraphs, so a box carries 723
// characters with its line breaks and a slide 2,169.
constexpr std::string_view words =
    "Taqdimot matni bir necha qatordan iborat bo'lib, har bir slaydda sarlavha va ro'yxat bor. ";

// Makes a deck whose slides each get three filled text boxes. The dragging and typing runs rely on
// this when they take the last item or shape of slide 0 without checking for an empty list.
pres::Presentation deck(std::size_t slides) {
    auto presentation = *pres::Presentation::blank();
    for (std::size_t s = 0; s < slides; ++s) {
        // A blank presentation already has its first slide, so only the later ones are added, each
        // from the index of the one before: 20 slides take 19 additions.
        const std::size_t index = s == 0 ? 0 : *presentation.add_slide(s - 1, 0);
        for (int box = 0; box < 3; ++box) {
            (void)presentation.insert_text_box(index);
            std::string text;
            for (int p = 0; p < 4; ++p)
                text += fmt::format("{}{}{}", p ? "\n" : "", words, words);
            (void)presentation.set_text(index, {pres::edit::TextTarget::Shape{presentation.views[index].shapes.size() - 1}},
                                        text);
        }
    }
    return presentation;
}

// Holds an editor over a deck and draws it without a window. The member order counts: test is
// built before editor, which is created from its ctx, and is destroyed after it.
struct Scene {
    explicit Scene(std::size_t slides) : editor(se::SlideEditor::with(deck(slides), test.ctx)) {
        // Has to be set before the first frame is drawn, as there is no GL here.
        editor.gl = false;
        // The layout engine's fonts are found once, before the clock runs.
        frame();
        harness.settle([&](app::ui::Ui& ui) { draw(ui); });
    }
    // Position and size are set again on every frame, so the layout has the same 1240 by 820 area
    // in all runs.
    void draw(app::ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 820));
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.show(ui, test.ctx);
        ImGui::End();
    }
    void frame() {
        harness.frame([&](app::ui::Ui& ui) { draw(ui); });
    }
    app::testing::TestCtx test;
    app::testing::UiHarness harness;
    se::SlideEditor editor;
};

void Idle(benchmark::State& state) {
    Scene scene(std::size_t(state.range(0)));
    for (auto _ : state)
        scene.frame();
}
BENCHMARK(Idle)->ArgName("slides")->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void Dragging(benchmark::State& state) {
    Scene scene(std::size_t(state.range(0)));
    auto& editor = scene.editor;
    const std::size_t item = editor.presentation->views[0].items.size() - 1;
    editor.selected = item;
    // The drag is put in place directly, without playing a mouse press. Its point, 600 and 400,
    // matches where the pointer starts below, so the first frame is a move of one pixel and not a
    // jump.
    editor.drag = se::Drag{*editor.presentation->views[0].items[item].frame, 0, item, ImVec2(600, 400), {}, false};
    float x = 600;
    for (auto _ : state) {
        // The input is written before the frame that reads it. The button stays down and the
        // pointer goes one pixel right each time, 601, 602 and so on, so no two frames see the
        // same position.
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = true;
        io.MousePos = ImVec2(x += 1, 400);
        scene.frame();
    }
}
BENCHMARK(Dragging)->ArgName("slides")->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void Typing(benchmark::State& state) {
    Scene scene(std::size_t(state.range(0)));
    auto& editor = scene.editor;
    // The last shape is the box deck filled last, so typing starts from a full text.
    const pres::edit::TextTarget target{pres::edit::TextTarget::Shape{editor.presentation->views[0].shapes.size() - 1}};
    editor.target = target;
    // The text is kept here and grows by one letter a pass without being reset: after 100 passes
    // the box's 723 characters have become 823.
    std::string text = *editor.presentation->text_of(0, target);
    for (auto _ : state) {
        // A keystroke is one model change and a frame that lays the text out again.
        text += 'a';
        (void)editor.presentation->set_text(0, target, text);
        scene.frame();
    }
}
BENCHMARK(Typing)->ArgName("slides")->Arg(20)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// A picture of noise does not compress: about 30 MB in the package.
pres::Presentation large_deck(const test_support::TempDir& dir) {
    // 2800 by 2800 pixels of four bytes are 31,360,000 bytes.
    core::pdf::RgbaImage noise{2800, 2800, std::vector<std::uint8_t>(2800u * 2800u * 4u)};
    // The fixed seed gives the same picture, and so the same package, in every run.
    std::mt19937 random(7);
    for (auto& byte : noise.pixels)
        byte = std::uint8_t(random());
    const auto path = dir / "noise.png";
    (void)core::pdf::write_image(noise, core::pdf::ImageFormat::Png, path);
    // The deck takes an encoded picture, so the noise goes through a PNG file and is read back.
    // The view passed on points into bytes, which has to live until the insertion returns.
    auto bytes = *core::document::read_file(path);
    auto presentation = deck(30);
    (void)presentation.insert_image(0, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return presentation;
}

void SaveLargeDeck(benchmark::State& state) {
    test_support::TempDir dir;
    const auto presentation = large_deck(dir);
    for (auto _ : state) {
        // Each pass saves a new copy, so none starts from a deck that an earlier save has worked
        // on. The copying is part of the measured time.
        auto copy = presentation;
        benchmark::DoNotOptimize(copy.save(dir / "large.pptx"));
    }
}
BENCHMARK(SaveLargeDeck)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export pipeline (serialise, copy, convert) and LibreOffice alone.
void Export(benchmark::State& state) {
    test_support::TempDir dir;
    const auto presentation = deck(10);
    const auto soffice = core::convert::find_soffice(std::nullopt);
    if (!soffice) {
        state.SkipWithError("no LibreOffice");
        return;
    }
    (void)presentation.to_bytes();
    const auto input = dir / "direct.pptx";
    // The input for the direct conversion is saved once, before the loop, so serialising the deck
    // counts only towards the export pipeline.
    auto copy = presentation;
    (void)copy.save(input);
    for (auto _ : state) {
        // Argument 0 runs the editor's own export from the deck in memory; 1 hands the saved file
        // straight to LibreOffice. The difference between them is what the pipeline adds.
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(se::render_pdf(presentation, {*soffice, dir / "print", "deck", "pptx", dir / "a.pdf"}, {}));
        else
            benchmark::DoNotOptimize(
                core::convert::soffice_convert(*soffice, input, core::convert::Format::Pdf, dir / "b.pdf", {}));
    }
}
BENCHMARK(Export)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
