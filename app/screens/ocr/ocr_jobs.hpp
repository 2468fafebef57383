// The bodies of the OCR screen's jobs: opening a PDF or image with its page
// sizes and own text, recognising queued pages one by one onto a channel,
// saving the pages as text, DOCX or a searchable PDF under a new name beside
// the input, and changing their script. Each runs on a job thread with its
// own Kit; none touches the screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/jobs/job_channel.hpp"
#include "app/kit/kit.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/ocr/ocr_types.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/rgba_image.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/script.hpp"

namespace app::screens::ocr {

// A file ready for recognition.
struct Opened {
    std::filesystem::path path;
    std::vector<core::pdf::PageSize> sizes; // points; an image counts as one page
    std::vector<std::string> texts;         // each page's own text layer; empty for images
};

core::Result<Opened> open_input(const kit::Kit& kit, const std::filesystem::path& path);

// The pages whose own text can stand in for recognition under the languages,
// and how many others carry text that cannot.
struct LayerJudgement {
    std::vector<std::size_t> fitting;
    std::size_t mismatched = 0;
};
LayerJudgement judge_layers(std::span<const std::string> texts, std::span<const std::string> languages);

// One page drawn about `width` pixels wide for the preview.
core::Result<core::pdf::RgbaImage> render_preview(const kit::Kit& kit, const std::filesystem::path& path,
                                                  std::uint32_t page, float width);

using RecognizedPage = std::pair<std::uint32_t, core::ocr::OcrPage>;
using PageSender = jobs::ChannelSender<RecognizedPage>;

// Fetches missing language data, then recognises the pages in order; each
// page goes on `sender` as soon as it is done, so a cancel or failure later
// loses none of them.
core::runtime::Task<core::Result<void>> recognize(kit::Kit kit, kit::OcrChoice choice, std::filesystem::path input,
                                                  std::vector<std::uint32_t> pages, PageSender sender,
                                                  core::JobContext ctx);

enum class SaveFormat : std::uint8_t { Txt, Docx, Pdf };
std::string_view extension(SaveFormat format);

// Claims "<stem>.<ext>" beside the input (or the next free "<stem> (n).<ext>"),
// so no file is ever replaced; the writers are core::disk's.
std::filesystem::path claim_output(const std::filesystem::path& input, SaveFormat format);

// TXT holds the whole text; DOCX one paragraph per line, a page break between pages.
core::Result<std::filesystem::path> save_text(std::vector<std::string> texts, SaveFormat format,
                                              std::filesystem::path input);
// The input's pages as images under the recognised words, each page drawn at
// the resolution it was recognised at.
core::runtime::Task<core::Result<std::filesystem::path>> save_pdf(kit::Kit kit, kit::OcrChoice choice,
                                                                  std::filesystem::path input,
                                                                  std::vector<core::ocr::OcrPage> layers,
                                                                  core::JobContext ctx);

// The script most letters of the texts are in, Latin when there are none.
core::translate::Script dominant_script(std::span<const std::string> texts);
// Karakalpak when a Karakalpak model was chosen, else Uzbek.
core::translate::ScriptLanguage script_language(std::span<const std::string> languages);
// Every text into the other script; empty texts stay empty.
core::runtime::Task<core::Result<std::vector<std::string>>> transliterate(kit::Kit kit, std::vector<std::string> texts,
                                                                          core::translate::Transliteration direction);

} // namespace app::screens::ocr
