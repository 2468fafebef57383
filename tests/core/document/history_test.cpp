/*
 * Checks an undo history that stores the state before each change. Changes of one kind in a row
 * share a step, the caller hands over the current state when undoing or redoing, and a new change
 * clears what could be redone.
 */
#include "core/document/history.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::document::edit {
namespace {

constexpr std::uint8_t typing = 0;
constexpr std::uint8_t deleting = 1;

TEST(History, SameKindCoalescesExceptCommands) {
    History<std::string> history(200);
    int made = 0;
    auto maker = [&](std::string state) {
        return [&made, state] {
            ++made;
            return state;
        };
    };
    // The maker runs only when a step is opened, so typing on costs no copy of the state: three
    // records, one call.
    history.record_with(typing, maker(""));
    history.record_with(typing, maker("a"));
    history.record_with(typing, maker("ab"));
    EXPECT_EQ(history.undo_depth(), 1u);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(history.undo("abc"), "");

    History<std::string> mixed(200);
    mixed.record(typing, "0");
    mixed.record(deleting, "1");
    mixed.record(typing, "2");
    // Commands are the exception to joining, so two in a row make two steps.
    mixed.record(edit_kind_command, "3");
    mixed.record(edit_kind_command, "4");
    EXPECT_EQ(mixed.undo_depth(), 5u);
}

TEST(History, UndoResetsCoalescingAndNewChangesEndRedo) {
    History<std::string> history(200);
    history.record(typing, "");
    EXPECT_EQ(history.undo("a"), "");
    EXPECT_EQ(history.redo_depth(), 1u);
    history.record(typing, "");
    EXPECT_EQ(history.undo_depth(), 1u);
    EXPECT_EQ(history.redo_depth(), 0u);
    EXPECT_EQ(history.redo("x"), std::nullopt);
    // The state given to undo is what redo later returns.
    EXPECT_EQ(history.undo("b"), "");
    EXPECT_EQ(history.redo(""), "b");
}

TEST(History, CapacityDropsTheOldestStep) {
    History<int> history(200);
    for (int i = 0; i < 201; ++i)
        history.record(edit_kind_command, i);
    EXPECT_EQ(history.undo_depth(), 200u);
    std::optional<int> state = 201;
    for (int i = 0; i < 200; ++i)
        state = history.undo(*state);
    // States 0 to 200 were recorded; 0 was dropped, so the last undo gives 1.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(history.undo(1), std::nullopt);
    EXPECT_EQ(history.undo_depth(), 0u);
}

} // namespace
} // namespace core::document::edit
