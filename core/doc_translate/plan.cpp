/*
 * Decides which parts of a document are scanned, in what order, and how places inside them are
 * named. plans_for chooses by format: Word and presentation plans follow relationships from the
 * main part, OpenDocument has two fixed names, and the spreadsheet plan first reads each worksheet
 * to learn where shared strings are used. A plan holds a part name, a pointer to a vocabulary and
 * a LocatorSpec, from which build makes the locator when scanning starts. analyze numbers segments
 * in plan order, so a change of order here changes their ids.
 */
#include "core/doc_translate/plan.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "core/doc_translate/format.hpp"

namespace core::doc_translate::format {
namespace {

using locate::Section;

// One overload per kind of LocatorSpec; std::visit does not compile if a kind is left without one.
struct Builder {
    std::unique_ptr<locate::Locator> operator()(const LocatorSpec::Fixed& fixed) const {
        return std::make_unique<locate::FixedLocator>(fixed.section, fixed.drawing);
    }
    std::unique_ptr<locate::Locator> operator()(const LocatorSpec::SharedStrings& shared) const {
        return std::make_unique<locate::SharedStringsLocator>(shared.first_use);
    }
    std::unique_ptr<locate::Locator> operator()(const LocatorSpec::Worksheet& sheet) const {
        return std::make_unique<locate::WorksheetLocator>(sheet.sheet);
    }
    std::unique_ptr<locate::Locator> operator()(const LocatorSpec::OdfContent&) const {
        return std::make_unique<locate::OdfContentLocator>();
    }
    std::unique_ptr<locate::Locator> operator()(const LocatorSpec::OdfStyles&) const {
        return std::make_unique<locate::OdfStylesLocator>();
    }
};

// The plan keeps the address of `vocabulary`, so the caller must pass one that outlives the plan.
PartPlan fixed_plan(std::string part, Section section, bool drawing, const scan::Vocabulary& vocabulary) {
    // Filled in place: GCC 12 misreads a moved nested variant as uninitialised.
    PartPlan plan{std::move(part), {}, &vocabulary};
    auto& fixed = plan.locator.kind.emplace<LocatorSpec::Fixed>();
    fixed.section = std::move(section);
    fixed.drawing = drawing;
    return plan;
}

// Unicode whitespace at both ends; the text is valid UTF-8 (the parser checked it).
std::string_view trim_unicode(std::string_view text) {
    // ICU's U8 macros take bytes and are used here with signed 32-bit offsets, hence the casts.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    // `next` is a trial position: `start` follows it only once the character is known to be white
    // space, so the first other character is kept whole.
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(data, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        start = next;
    }
    std::int32_t end = length;
    // Stops at `start`: for all-blank text the first loop has already reached the end, and the
    // result is empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(data, 0, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// A value may arrive as several text events (a reference, a line break), so
// its text is gathered until the next element or the end.
class SharedStringCells final : public scan::Visitor {
public:
    void element(const xml::Element& element) override {
        // Must run before the lines below, since it stores the previous value under m_current,
        // which they may overwrite.
        finish();
        // The type "s" marks a cell whose value is an index into the shared strings. Another type
        // clears m_current, so that cell's value is ignored. An element for which the cursor gives
        // no reference leaves m_current as it was, so a value element still knows its cell.
        if (auto reference = m_cursor.enter(element))
            m_current = element.attr({xml::Ns::None, "t"}) == "s" ? std::move(reference) : std::nullopt;
        m_in_value = element.name() == xml::Name{xml::Ns::Sheet, "v"} && m_current.has_value();
    }
    void text(std::string_view text) override {
        if (m_in_value)
            m_value += text;
    }
    // Stores the gathered value if it reads as an unsigned decimal and drops it otherwise. A
    // second call in a row adds nothing, because m_in_value is already off.
    void finish() {
        if (m_in_value)
            if (const auto index = locate::unsigned_decimal(trim_unicode(m_value)))
                cells.emplace_back(*index, *m_current);
        m_value.clear();
        m_in_value = false;
    }
    // Shared string index and cell reference, one pair per use in worksheet order: value 7 in cell
    // B2 adds 7 with B2. An index may occur many times.
    std::vector<std::pair<std::uint64_t, std::string>> cells;

private:
    locate::CellCursor m_cursor;
    std::optional<std::string> m_current;
    std::string m_value;
    bool m_in_value = false;
};

} // namespace

// Makes a new locator on each call; scan_part passes this on as a factory when a part is scanned
// in pieces.
std::unique_ptr<locate::Locator> LocatorSpec::build() const { return std::visit(Builder{}, kind); }

Result<std::vector<PartPlan>> word_plan(const package::Package& package) {
    const auto main = TRY(main_part(package, "document"));
    const auto rels = TRY(package.relationships(main));
    const auto& vocabulary = scan::word_vocabulary();
    std::vector<PartPlan> plans;
    const auto add = [&](std::string part, Section section) {
        plans.push_back(fixed_plan(std::move(part), std::move(section), false, vocabulary));
    };
    add(main, Section{Section::Body{}});
    // Headers count from 1 in relationship order and footers start again from 1, so two headers
    // and one footer become Header 1, Header 2 and Footer 1.
    std::uint64_t n = 0;
    for (auto& target : targets_of(rels, "header"))
        add(std::move(target), Section{Section::Header{++n}});
    n = 0;
    for (auto& target : targets_of(rels, "footer"))
        add(std::move(target), Section{Section::Footer{++n}});
    for (auto& target : targets_of(rels, "footnotes"))
        add(std::move(target), Section{Section::Footnotes{}});
    for (auto& target : targets_of(rels, "endnotes"))
        add(std::move(target), Section{Section::Endnotes{}});
    for (auto& target : targets_of(rels, "comments"))
        add(std::move(target), Section{Section::Comments{}});
    return plans;
}

Result<std::vector<PartPlan>> presentation_plan(const package::Package& package) {
    // Slides are found by their part names even without the list.
    const auto main = TRY(main_part(package, "presentation", true));
    const auto rels = TRY(package.relationships(main));
    // Maps relationship ids to slide parts. If an id occurs twice, emplace keeps the first.
    std::map<std::string, std::string, std::less<>> slide_by_id;
    for (const auto& relationship : rels)
        if (relationship.kind == "slide")
            slide_by_id.emplace(relationship.id, relationship.target);
    std::vector<std::string> slides;
    if (const auto xml = TRY(package.read(main))) {
        // The slide list gives the presentation order, which the relationships need not follow: a
        // list of rId3, rId2 makes the target of rId3 slide 1. Ids that match no slide
        // relationship are skipped.
        const auto rows = TRY(xml::attribute_rows(*xml, {xml::Ns::Presentation, "sldId"},
                                                  {{xml::Ns::Relationships, "id"}}));
        for (const auto& row : rows)
            if (!row.empty() && row[0])
                if (const auto found = slide_by_id.find(*row[0]); found != slide_by_id.end())
                    slides.push_back(found->second);
    }
    // Used when the list is absent or none of its ids could be resolved; the slides then come in
    // relationship order.
    if (slides.empty())
        slides = targets_of(rels, "slide");
    // A main part that exists but has no slides is no error and gives an empty plan.
    if (slides.empty() && !package.contains(main))
        return fail(CoreError::convert(fmt::format("the package's main part {} is missing", main)));
    const auto& vocabulary = scan::drawing_vocabulary();
    std::vector<PartPlan> plans;
    std::uint64_t n = 0;
    for (const auto& slide : slides) {
        // Slides count from 1, and notes carry the number of their slide. A listed slide whose
        // part is absent still takes a number, so those after it do not shift.
        ++n;
        const auto slide_rels = TRY(package.relationships(slide));
        plans.push_back(fixed_plan(slide, Section{Section::Slide{n}}, true, vocabulary));
        for (auto& notes : targets_of(slide_rels, "notesSlide"))
            plans.push_back(fixed_plan(std::move(notes), Section{Section::Notes{n}}, true, vocabulary));
    }
    return plans;
}

Result<std::vector<std::pair<std::uint64_t, std::string>>> shared_string_cells(std::string_view worksheet) {
    SharedStringCells visitor;
    TRY(scan::visit(worksheet, visitor));
    // Values are stored when the next element begins, so the last one in the sheet needs this
    // extra call.
    visitor.finish();
    // A member of a local variable is not moved implicitly on return.
    return std::move(visitor.cells);
}

Result<std::vector<PartPlan>> spreadsheet_plan(const package::Package& package) {
    const auto main = TRY(main_part(package, "workbook"));
    const auto rels = TRY(package.relationships(main));
    const auto workbook = TRY(package.read(main));
    // Stays empty when the workbook part is absent, so no worksheets are planned then.
    std::vector<xml::Row> rows;
    if (workbook)
        rows = TRY(xml::attribute_rows(*workbook, {xml::Ns::Sheet, "sheet"},
                                       {{xml::Ns::None, "name"}, {xml::Ns::Relationships, "id"}}));
    struct Sheet {
        std::string name;
        std::string part;
    };
    std::vector<Sheet> sheets;
    for (const auto& row : rows) {
        // Both the name and the relationship id are needed: one labels the sheet's segments, the
        // other finds its part.
        if (row.size() < 2 || !row[0] || !row[1])
            continue;
        // Entries that point to another kind of part, such as a chart sheet, are left out.
        const auto found = std::ranges::find_if(rels, [&](const package::Relationship& relationship) {
            return relationship.id == *row[1] && relationship.kind == "worksheet";
        });
        if (found != rels.end())
            sheets.push_back({*row[0], found->target});
    }
    // Maps a shared string index to the cell where it is first used. try_emplace keeps the
    // earliest entry, in workbook order and then cell order: string 4 in C5 of the first sheet and
    // A1 of the second stays with C5. Sheet names are copied here because the last loop moves them
    // away.
    locate::FirstUse first_use;
    for (const auto& sheet : sheets) {
        const auto xml = TRY(package.read(sheet.part));
        if (!xml)
            continue;
        for (auto& [index, reference] : TRY(shared_string_cells(*xml)))
            first_use.try_emplace(index, locate::SheetCell{sheet.name, std::move(reference)});
    }
    const auto& vocabulary = scan::sheet_vocabulary();
    std::vector<PartPlan> plans;
    // Shared strings are planned ahead of the worksheets, so their segments get the lower ids.
    for (auto& target : targets_of(rels, "sharedStrings"))
        plans.push_back({std::move(target), {LocatorSpec::SharedStrings{first_use}}, &vocabulary});
    for (auto& sheet : sheets)
        plans.push_back({std::move(sheet.part), {LocatorSpec::Worksheet{std::move(sheet.name)}}, &vocabulary});
    return plans;
}

// Both names are planned without asking the package; analyze skips a part that turns out to be
// absent.
std::vector<PartPlan> odf_plan() {
    const auto& vocabulary = scan::odf_vocabulary();
    std::vector<PartPlan> plans;
    plans.push_back({"content.xml", {LocatorSpec::OdfContent{}}, &vocabulary});
    plans.push_back({"styles.xml", {LocatorSpec::OdfStyles{}}, &vocabulary});
    return plans;
}

Result<std::vector<PartPlan>> plans_for(const package::Package& package, DocFormat format) {
    switch (format) {
    case DocFormat::Word:
        return word_plan(package);
    case DocFormat::Presentation:
        return presentation_plan(package);
    case DocFormat::Spreadsheet:
        return spreadsheet_plan(package);
    case DocFormat::Odf:
        return odf_plan();
    }
    // Reached only with a value outside the four cases above.
    return fail(CoreError::convert("document format is not known"));
}

} // namespace core::doc_translate::format
