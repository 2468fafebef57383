/*
 * Checks the document pipeline from package bytes to translated text. Small Word packages built in
 * memory go through extract, which must number segments in plan order, group them by section and
 * refuse bytes that are stale, over-packed or not a zip. Hand-built Extraction values then skip
 * the parsing, so unit selection, edge splitting, translation and progress can each be tested
 * alone. FakeTranslator stands in for the engine and records what it was sent, while Recorder
 * collects the progress a job reports; tests read both only after run has blocked until the task
 * ended.
 */
#include "core/doc_translate/pipeline.hpp"

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "office_fixture.hpp"
#include "zip_fixture.hpp"

namespace core::doc_translate {
namespace {

using locate::Section;
namespace fixture = testing_fixture;

// Answers through `answer`, after the unit's own progress `inner` (when set).
class FakeTranslator final : public engine::SegmentTranslator {
public:
    // Echoes its input by default, so a test that only cares about progress or selection gets one
    // answer per text and passes the count check.
    std::function<std::vector<std::string>(std::span<const std::string>)> answer =
        [](std::span<const std::string> texts) { return std::vector<std::string>(texts.begin(), texts.end()); };
    // A (done, total) pair in the unit's own scale; {1, 4} means a quarter of this unit, not of
    // the whole job.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> inner;
    // One entry per translate call, so its size tells how many units reached the translator. It is
    // mutable because translate is const in the interface.
    mutable std::vector<std::vector<std::string>> calls;

    runtime::Task<Result<std::vector<std::string>>> translate(std::span<const std::string> texts,
                                                              const JobContext& ctx) const override {
        // Copies the strings, as a span owns nothing and the tests compare them after the call is
        // over.
        calls.emplace_back(texts.begin(), texts.end());
        if (inner)
            ctx.report(inner->first, inner->second, "chunks");
        co_return answer(texts);
    }
};

// Builds a Word package with the given body. `rels` must be a complete relationships part, and an
// extra part is reached as a header, footer or comments only if `rels` names it. The three fixed
// entries come first in the archive, then `extra`.
std::string word_package(const fixture::Entries& extra, const std::string& body, const std::string& rels) {
    fixture::Entries entries{{"_rels/.rels", fixture::package_rels},
                             {"word/document.xml", fixture::word_document(body)},
                             {"word/_rels/document.xml.rels", rels}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return fixture::zip_of(entries);
}

using fixture::relationship;
using fixture::relationships;

// Body, a header, a footer and comments; the footer is planned before the
// comments whatever order the relationships come in.
std::string sections_package() {
    // Listed in the reverse of the expected plan order, so a plan that merely followed the
    // relationships would put the comments first and fail.
    const auto rels = relationships(relationship("rId3", "comments", "comments.xml") +
                                    relationship("rId2", "footer", "footer1.xml") +
                                    relationship("rId1", "header", "header1.xml"));
    return word_package(
        {{"word/header1.xml", fixture::word_part("w:hdr", fixture::word_paragraph("Sarlavha"))},
         {"word/footer1.xml", fixture::word_part("w:ftr", fixture::word_paragraph("Sahifa"))},
         {"word/comments.xml", fixture::word_part("w:comments", "<w:comment>" + fixture::word_paragraph("Izoh") +
                                                                   "</w:comment>")}},
        fixture::word_paragraph("Birinchi") + "<w:tbl><w:tr><w:tc>" + fixture::word_paragraph("Katak") +
            "</w:tc></w:tr></w:tbl>" + fixture::word_paragraph("  Oxirgi\t"),
        rels);
}

// Segment ids must equal positions in `segments`, because selections, groups and translations all
// refer to segments by id.
TEST(Extract, NumbersUnitsInPlanOrderAndGroupsThemBySection) {
    const auto bytes = sections_package();
    const auto extraction = extract(bytes, format::DocFormat::Word);
    // An ASSERT rather than an EXPECT, since each line below dereferences the result.
    ASSERT_TRUE(extraction) << extraction.error().text();
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < extraction->segments.size(); ++i) {
        EXPECT_EQ(extraction->segments[i].id, SegmentId{static_cast<std::uint32_t>(i)});
        plain.push_back(extraction->segments[i].plain);
    }
    // Body text comes in document order with the table cell in its place, and `plain` keeps its
    // blank edges: the spaces and tab around Oxirgi are cut later, at translation time.
    EXPECT_EQ(plain, (std::vector<std::string>{"Birinchi", "Katak", "  Oxirgi\t", "Sarlavha", "Sahifa", "Izoh"}));
    // Table, row and cell are counted from 1, so the only cell of the first table is 1 1 1.
    EXPECT_EQ(extraction->segments[1].location.place.value, (locate::Place{locate::TableCell{1, 1, 1}}.value));

    std::vector<Section> sections;
    for (const auto& group : extraction->groups)
        sections.push_back(group.section);
    EXPECT_EQ(sections, (std::vector<Section>{{Section::Body{}}, {Section::Header{1}}, {Section::Footer{1}},
                                              {Section::Comments{}}}));
    // The table cell shares the body's group: ids 0, 1 and 2 are one group although segment 1 has
    // a different place.
    EXPECT_EQ(extraction->groups[0].ids, (std::vector<SegmentId>{{0}, {1}, {2}}));
    EXPECT_EQ(extraction->part_count, 0u);
    EXPECT_FALSE(extraction->signed_package);
    EXPECT_EQ(extraction->digest.size(), 64u);
}

// The digest of one extraction is handed back as the expected digest of the next. The same bytes
// pass; other bytes fail with a Convert error, since ids chosen on the old text could point at
// different segments in the new one.
TEST(Extract, RefusesBytesThatChangedSinceTheSelectionWasMade) {
    const auto bytes = sections_package();
    const auto prepared = extract(bytes, format::DocFormat::Word).value();
    EXPECT_TRUE(extract(bytes, format::DocFormat::Word, prepared.digest));

    const auto changed = word_package({}, fixture::word_paragraph("Boshqa matn"), relationships(""));
    const auto stale = extract(changed, format::DocFormat::Word, prepared.digest);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind(), ErrorKind::Convert);
    EXPECT_NE(stale.error().text().find("changed since it was opened"), std::string::npos) << stale.error().text();
}

// A signature is reported as a flag and does not stop extraction. A body without text yields no
// groups at all, rather than a Body group with no ids.
TEST(Extract, FlagsSignedPackagesAndKeepsEmptyOnesEmpty) {
    const auto signed_bytes = word_package({{"_xmlsignatures/sig1.xml", "<sig/>"}}, "", relationships(""));
    const auto extraction = extract(signed_bytes, format::DocFormat::Word);
    ASSERT_TRUE(extraction) << extraction.error().text();
    EXPECT_TRUE(extraction->signed_package);
    EXPECT_TRUE(extraction->segments.empty());
    EXPECT_TRUE(extraction->groups.empty());
}

TEST(Extract, StopsAtThePackageCapsBeforeInflating) {
    // 100 MiB of markup packed about a thousand times.
    const auto bomb = word_package({}, fixture::word_paragraph(std::string(std::size_t{100} << 20, ' ')), relationships(""));
    // A size below 1 MiB proves only that the fixture packed more than 100 times; the 400-fold
    // limit is confirmed by the error text below.
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    const auto extraction = extract(bomb, format::DocFormat::Word);
    ASSERT_FALSE(extraction);
    EXPECT_EQ(extraction.error().text(),
              "conversion error: document package: entry word/document.xml expands more than 400 times");
}

// Text packed about a thousand times, as a damaged 69 KB file once held 70 MB
// of it and took seven seconds and a gigabyte to translate: in one part below
// the whole-part cap, and spread over headers each below the per-part size.
TEST(Extract, RefusesTextPackedPastTheRatioCap) {
    const auto one_part = word_package({}, test_support::packed_paragraphs(std::size_t{60} << 20), relationships(""));
    // 60 MiB in less than 120 KiB is more than 512 to 1, so this check makes sure the input really
    // lies past the 400-fold limit before the refusal is tested.
    ASSERT_LT(one_part.size(), std::size_t{120} << 10);
    const auto single = extract(one_part, format::DocFormat::Word);
    ASSERT_FALSE(single);
    EXPECT_EQ(single.error().text(),
              "conversion error: document package: entry word/document.xml expands more than 400 times");

    fixture::Entries headers;
    std::string rels;
    // The 8000 bytes leave room for the markup around the paragraphs, which keeps each header
    // under 1 MiB. Eighty of them still add up to about 79 MiB, so only a limit on the sum of all
    // entries read can catch them.
    const auto header = fixture::word_part("w:hdr", test_support::packed_paragraphs((std::size_t{1} << 20) - 8000));
    for (int i = 0; i < 80; ++i) {
        rels += relationship(fmt::format("rIdH{}", i), "header", fmt::format("header{}.xml", i));
        headers.emplace_back(fmt::format("word/header{}.xml", i), header);
    }
    const auto split = extract(word_package(headers, fixture::word_paragraph("Salom"), relationships(rels)),
                               format::DocFormat::Word);
    ASSERT_FALSE(split);
    // The message names no entry: the combined ratio was exceeded, not that of a single part.
    EXPECT_EQ(split.error().text(),
              "conversion error: document package: entries read expand more than 400 times together");
}

// Entries have to be found where the archive says they are, not by assuming that one starts where
// the previous one ends. This package also has no word/_rels/document.xml.rels, so a document
// without that part must still give its body.
TEST(Extract, ReadsPackagesWithBytesBetweenEntries) {
    const auto padded = fixture::zip_with_gap({{"_rels/.rels", fixture::package_rels},
                                               {"word/document.xml", fixture::word_document(fixture::word_paragraph("Salom"))}},
                                              520);
    // An empty string would mean the fixture could not be built; stopping here keeps that apart
    // from an extraction failure.
    ASSERT_FALSE(padded.empty());
    const auto extraction = extract(padded, format::DocFormat::Word);
    ASSERT_TRUE(extraction) << extraction.error().text();
    ASSERT_EQ(extraction->segments.size(), 1u);
    EXPECT_EQ(extraction->segments[0].plain, "Salom");
}

TEST(ExtractFile, ReadsSupportedPackagesOnly) {
    fixture::TempDir dir;
    // The upper-case extension checks that the format is chosen without regard to case.
    const auto path = dir.path() / "report.DOCX";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before extract_file reads it.
    std::ofstream(path, std::ios::binary) << sections_package();
    const auto extraction = extract_file(path);
    ASSERT_TRUE(extraction) << extraction.error().text();
    EXPECT_EQ(extraction->format, format::DocFormat::Word);
    EXPECT_EQ(extraction->segments.size(), 6u);

    // No report.doc exists on disk, yet the error is about the format and not Io, so the extension
    // has to be judged before the file is opened. The missing .docx below passes that step and
    // then fails with Io.
    const auto legacy = extract_file(dir.path() / "report.doc");
    ASSERT_FALSE(legacy);
    EXPECT_EQ(legacy.error().text(), "conversion error: unsupported document format " + (dir.path() / "report.doc").string());
    const auto missing = extract_file(dir.path() / "missing.docx");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
    EXPECT_FALSE(extract("not a zip", format::DocFormat::Word));
}

// A segment with placeholder text and a flow place. Tests that care about the text overwrite
// `tagged` afterwards.
DocSegment segment(std::uint32_t id, Section section) {
    return {{{locate::Place::Flow{}}, std::move(section)}, "t", "t", {id}};
}

// Three slides with notes on slide 2, the way a presentation is extracted.
Extraction deck() {
    Extraction deck;
    deck.format = format::DocFormat::Presentation;
    deck.part_count = 3;
    const Section sections[] = {{Section::Slide{1}}, {Section::Slide{1}}, {Section::Slide{2}},
                                {Section::Notes{2}}, {Section::Slide{3}}, {Section::Footer{1}}};
    // Ids run from 0 in step with `sections`, and the groups below repeat them by hand; a change
    // to one list must be made in the other.
    for (std::uint32_t id = 0; id < std::size(sections); ++id)
        deck.segments.push_back(segment(id, sections[id]));
    deck.groups = {{{Section::Slide{1}}, {{0}, {1}}},
                   {{Section::Slide{2}}, {{2}}},
                   {{Section::Notes{2}}, {{3}}},
                   {{Section::Slide{3}}, {{4}}},
                   {{Section::Footer{1}}, {{5}}}};
    return deck;
}

// Reduces units to plain ids for comparison. A unit holds pointers to segments, so the extraction
// it came from must still be alive here.
std::vector<std::vector<std::uint32_t>> ids_of(const std::vector<Unit>& units) {
    std::vector<std::vector<std::uint32_t>> ids;
    for (const auto& unit : units) {
        ids.emplace_back();
        for (const auto* segment : unit)
            ids.back().push_back(segment->id.value);
    }
    return ids;
}

// `units` lists the expected ids of each unit, in the order the units are translated.
struct SelectionCase {
    const char* label;
    Selection selection;
    std::vector<std::vector<std::uint32_t>> units;
};

// Selecting everything puts the notes of slide 2 in that slide's unit, giving {2, 3}. Notes
// selected without their slide form a unit of their own, id 77 matches no segment and is dropped,
// and an empty selection gives no units rather than empty ones.
const SelectionCase selection_cases[] = {
    {"everything", {{0}, {1}, {2}, {3}, {4}, {5}}, {{0, 1}, {2, 3}, {4}, {5}}},
    {"notes_alone_still_key_their_slide", {{3}, {4}}, {{3}, {4}}},
    {"one_footer", {{5}}, {{5}}},
    {"ids_without_a_segment", {{1}, {77}}, {{1}}},
    {"nothing", {}, {}},
};

class SelectedUnits : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedUnits, CollectEachSectionWithSlideNotesJoiningTheirSlide) {
    const auto extraction = deck();
    EXPECT_EQ(ids_of(selected_units(extraction, GetParam().selection)), GetParam().units);
}

// The label becomes part of the test name, so labels must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pipeline, SelectedUnits, testing::ValuesIn(selection_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// In each row leading, core and trailing joined together give `text` again; no character may be
// lost or moved.
struct EdgeCase {
    const char* label;
    std::string_view text, leading, core, trailing;
};

// White space inside the text stays in the core, as the ideographic space between Ha and yo does.
// Text that is blank throughout goes wholly to `leading`, which keeps it from being counted twice,
// once from each end.
const EdgeCase edge_cases[] = {
    {"none", "Salom", "", "Salom", ""},
    {"ascii", "  Hello world\n", "  ", "Hello world", "\n"},
    {"unicode_spaces", "\u00a0\u2003Ha\u3000yo\u2029", "\u00a0\u2003", "Ha\u3000yo", "\u2029"},
    {"all_blank", " \t\u00a0", " \t\u00a0", "", ""},
    {"empty", "", "", "", ""},
    {"zero_width_space_is_not_white", "\u200bx", "", "\u200bx", ""},
};

class SplitEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(SplitEdges, CutsUnicodeWhiteSpaceFromBothEnds) {
    const auto edges = split_edges(GetParam().text);
    EXPECT_EQ(edges.leading, GetParam().leading);
    EXPECT_EQ(edges.core, GetParam().core);
    EXPECT_EQ(edges.trailing, GetParam().trailing);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, SplitEdges, testing::ValuesIn(edge_cases),
                         [](const auto& info) { return std::string(info.param.label); });

Selection everything(const Extraction& extraction) {
    Selection all;
    for (const auto& segment : extraction.segments)
        all.insert(segment.id);
    return all;
}

// Blocks until the task is done. The coroutine takes its arguments by reference, and blocking
// keeps them alive for as long as it runs.
Result<Translations> run(const Extraction& extraction, const Selection& selection,
                         const engine::SegmentTranslator& translator, const JobContext& ctx) {
    return runtime::Runtime::shared().block_on(translate_selected(extraction, selection, translator, ctx));
}

// The source edges win over those of the answer. The first segment is sent as "Hello <1>world</1>"
// and comes back as " [Hello <1>world</1>] "; its new blanks are cut and the original two spaces
// and newline put back. The blank segment is sent as an empty string, so answers still line up
// with segments by position.
TEST(TranslateSelected, SendsCoresAndKeepsTheSourceEdges) {
    Extraction extraction;
    extraction.segments = {segment(0, {Section::Body{}}), segment(1, {Section::Body{}})};
    extraction.segments[0].tagged = "  Hello <1>world</1>\n";
    extraction.segments[1].tagged = "\u00a0";
    extraction.groups = {{{Section::Body{}}, {{0}, {1}}}};
    FakeTranslator translator;
    translator.answer = [](std::span<const std::string> texts) {
        std::vector<std::string> out;
        for (const auto& text : texts)
            out.push_back(" [" + text + "] ");
        return out;
    };
    const auto translations = run(extraction, everything(extraction), translator, JobContext::silent());
    ASSERT_TRUE(translations) << translations.error().text();
    EXPECT_EQ(translator.calls, (std::vector<std::vector<std::string>>{{"Hello <1>world</1>", ""}}));
    EXPECT_EQ(*translations, (Translations{{{0}, "  [Hello <1>world</1>]\n"}, {{1}, "\u00a0[]"}}));
}

// Answers carry no ids and are matched by position, so with two answers for three segments there
// is no telling which one is missing. The whole run fails instead of guessing.
TEST(TranslateSelected, FailsWhenTheTranslatorLosesTexts) {
    Extraction extraction;
    for (std::uint32_t id = 0; id < 3; ++id)
        extraction.segments.push_back(segment(id, {Section::Body{}}));
    extraction.groups = {{{Section::Body{}}, {{0}, {1}, {2}}}};
    FakeTranslator translator;
    translator.answer = [](std::span<const std::string>) { return std::vector<std::string>{"a", "b"}; };
    const auto translations = run(extraction, everything(extraction), translator, JobContext::silent());
    ASSERT_FALSE(translations);
    EXPECT_EQ(translations.error().kind(), ErrorKind::Service);
    EXPECT_NE(translations.error().text().find("translator returned 2 results for 3 segments"), std::string::npos)
        << translations.error().text();
}

// Keeps each report in order of arrival, under a lock because the callback may run on a runtime
// thread. The context captures `this`, so the recorder must outlive it; the mutex also keeps the
// recorder from being copied or moved.
struct Recorder {
    std::mutex mutex;
    std::vector<Progress> seen;
    JobContext context() {
        return JobContext([this](Progress progress) {
            std::lock_guard lock(mutex);
            seen.push_back(std::move(progress));
        });
    }
};

// Four slides make four units, hence a total of 4000. Each unit reports its start, then its inner
// 1 of 4 scaled to 250 on top of that start, so the third unit gives 2000 and 2250. One last
// report closes at 4000.
TEST(TranslateSelected, ReportsAThousandStepsPerUnit) {
    Extraction extraction;
    for (std::uint32_t slide = 1; slide <= 4; ++slide) {
        extraction.segments.push_back(segment(slide - 1, {Section::Slide{slide}}));
        extraction.groups.push_back({{Section::Slide{slide}}, {{slide - 1}}});
    }
    FakeTranslator translator;
    translator.inner = {{1, 4}};
    Recorder recorder;
    const auto ctx = recorder.context();
    ASSERT_TRUE(run(extraction, everything(extraction), translator, ctx));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    for (const auto& progress : recorder.seen)
        steps.emplace_back(progress.done, progress.total);
    EXPECT_EQ(steps, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                         {0, 4000}, {250, 4000}, {1000, 4000}, {1250, 4000}, {2000, 4000}, {2250, 4000},
                         {3000, 4000}, {3250, 4000}, {4000, 4000}}));
    // Inner reports keep the translator's label, while a unit's own start report has an empty one.
    EXPECT_EQ(recorder.seen[5].label, "chunks");
    EXPECT_EQ(recorder.seen[4].label, "");
}

// Nothing selected counts as success: one report of 0 out of 0, an empty result and no call to the
// translator.
TEST(TranslateSelected, AnEmptySelectionReportsNothingToDo) {
    const auto extraction = deck();
    FakeTranslator translator;
    Recorder recorder;
    const auto ctx = recorder.context();
    const auto translations = run(extraction, {}, translator, ctx);
    ASSERT_TRUE(translations);
    EXPECT_TRUE(translations->empty());
    EXPECT_TRUE(translator.calls.empty());
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0], (Progress{"", 0, 0, ProgressKind::Step}));
}

TEST(TranslateSelected, StopsAtTheNextUnitOnceCancelled) {
    const auto extraction = deck();
    FakeTranslator translator;
    const auto ctx = JobContext::silent();
    // Cancels from inside the first call. That call still returns its texts, but the second of the
    // deck's four units is never sent, and the run ends as Cancelled instead of handing back a
    // partial result.
    translator.answer = [&ctx](std::span<const std::string> texts) {
        ctx.cancel.cancel();
        return std::vector<std::string>(texts.begin(), texts.end());
    };
    const auto translations = run(extraction, everything(extraction), translator, ctx);
    ASSERT_FALSE(translations);
    EXPECT_EQ(translations.error().kind(), ErrorKind::Cancelled);
    EXPECT_EQ(translator.calls.size(), 1u);
}

TEST(UnitContext, ScalesStepsAndPassesDownloadsThrough) {
    Recorder recorder;
    const auto job = recorder.context();
    // This unit starts at step 2000 of 4000 and owns the thousand steps up to 3000.
    const auto unit = unit_context(job, 2000, 4000);
    // 9 of 4 is clamped to a full unit and gives 3000, so a translator that overcounts cannot run
    // into the next unit's range. A total of 0 counts as no progress and stays at 2000, which
    // avoids a division by zero.
    unit.report(9, 4, "over");
    unit.report(3, 0, "unknown");
    // Downloads keep their own 5 of 10, because they are not part of the translation steps.
    unit.report_download(5, 10, "model");
    // Cancelling the job after the unit context was made must still show in it: both share one
    // cancel state.
    job.cancel.cancel();
    EXPECT_TRUE(unit.cancel.is_cancelled());
    EXPECT_EQ(recorder.seen, (std::vector<Progress>{{"over", 3000, 4000, ProgressKind::Step},
                                                    {"unknown", 2000, 4000, ProgressKind::Step},
                                                    {"model", 5, 10, ProgressKind::Download}}));
}

} // namespace
} // namespace core::doc_translate
