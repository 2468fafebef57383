// Footnote ids planned on save: stored ids stay while unique, separators and
// earlier notes are never shared, new ids go above every numeric id in use.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/docx/writer.hpp"
#include "core/package/xml.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

// "5" is a note read from DOCX with that id, "odt:5" one captured from ODT,
// "" a note made in the editor.
Note note_with(std::string_view stored) {
    Note note;
    // The prefix is tested first; otherwise "odt:5" would pass as a DOCX id.
    if (stored.starts_with("odt:"))
        note.native = Native{.xml = fmt::format(R"(<text:note text:id="{}"/>)", stored.substr(4)), .text = {}, .format = DocFormat::Odt};
    else if (!stored.empty())
        note.native = Native{.xml = fmt::format(R"(<w:footnote xmlns:w="w" w:id="{}"/>)", stored), .text = {}, .format = DocFormat::Docx};
    return note;
}

// Ids -1 and 0 are taken by typed notes. A stored "0" therefore has to move: {"0", "1"} becomes
// {"2", "1"}.
constexpr std::string_view separators = R"(<w:footnote w:type="separator" w:id="-1"/><w:footnote w:type="continuationSeparator" w:id="0"/>)";

// One row of the table. The label becomes part of the gtest name, so it must be unique and hold
// only letters, digits and underscores.
struct IdCase {
    const char* label;
    std::vector<std::string_view> notes;
    // Without a value the planner gets a null root, which stands for a part yet to be created; its
    // separator ids are reserved all the same.
    std::optional<std::string_view> footnotes; // children of the kept footnotes part
    bool reuse;
    std::vector<std::string> ids;
};

// In inserted_note_goes_above the highest id is 2, so the middle note gets 3 and the note after it
// keeps 2. In other_formats_never_reuse the 4 is not the ODT id: it is one above the 3 in use. In
// largest_id_wraps_to_free_small_ids nothing lies above the 64-bit maximum, so the search restarts
// at the bottom, where 1 belongs to the third note and 2 is free.
const IdCase id_cases[] = {
    {"fresh_package_counts_from_one", {"", "", ""}, std::nullopt, false, {"1", "2", "3"}},
    {"saved_unchanged_keeps_ids", {"1", "2", "3"}, separators, true, {"1", "2", "3"}},
    {"inserted_note_goes_above", {"1", "", "2"}, separators, true, {"1", "3", "2"}},
    {"copied_note_gets_next_free", {"5", "5"}, separators, true, {"5", "6"}},
    {"separator_id_is_never_shared", {"0", "1"}, separators, true, {"2", "1"}},
    {"plus_sign_counts_and_stays", {"+7", ""}, separators, true, {"+7", "8"}},
    {"other_formats_never_reuse", {"odt:4", "3"}, separators, true, {"4", "3"}},
    {"non_numeric_kept_but_not_counted", {"a7", ""}, separators, true, {"a7", "1"}},
    {"no_reuse_ignores_stored_ids", {"9", "4"}, separators, false, {"1", "2"}},
    {"negative_unique_id_is_kept", {"-5", ""}, separators, true, {"-5", "1"}},
    {"other_typed_note_is_reserved", {"3", ""}, R"(<w:footnote w:type="custom" w:id="3"/>)", true, {"4", "5"}},
    {"regular_notes_of_the_part_reserve_nothing", {"2"}, R"(<w:footnote w:id="2"/>)", true, {"2"}},
    {"new_part_separators_are_reserved", {"0", "-1"}, std::nullopt, true, {"1", "2"}},
    {"largest_id_wraps_to_free_small_ids", {"9223372036854775807", "", "1"}, separators, true,
     {"9223372036854775807", "2", "1"}},
    {"out_of_range_does_not_count", {"99999999999999999999", ""}, separators, true, {"99999999999999999999", "1"}},
};

class NoteIds : public testing::TestWithParam<IdCase> {};

TEST_P(NoteIds, FollowTheStoredIdsWhereSafe) {
    const auto& c = GetParam();
    std::vector<Note> notes;
    for (auto stored : c.notes)
        notes.push_back(note_with(stored));
    // Declared outside the branch because the planner receives a pointer into it.
    std::optional<xml::Element> root;
    if (c.footnotes)
        root = *xml::parse(testing_fixture::word_part("footnotes", *c.footnotes));
    EXPECT_EQ(plan_note_ids(notes, root ? &*root : nullptr, c.reuse), c.ids);
}

INSTANTIATE_TEST_SUITE_P(DocxWrite, NoteIds, testing::ValuesIn(id_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::document::docx
