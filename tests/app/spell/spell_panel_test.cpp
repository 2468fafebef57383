/*
 * Checks that dictionary_pair picks one .aff and one .dic path out of a list, returns them in that
 * order and gives nullopt for any other mix tried here.
 */
#include "app/widgets/spell_panel/spell_panel.hpp"

#include <gtest/gtest.h>

namespace {

using app::widgets::spell_panel::dictionary_pair;
using Paths = std::vector<std::filesystem::path>;

TEST(SpellPanel, DictionaryPairTakesExactlyOneOfEachKind) {
    using Pair = std::pair<std::filesystem::path, std::filesystem::path>;
    EXPECT_EQ(dictionary_pair({"/d/uz.aff", "/d/uz.dic"}), (Pair{"/d/uz.aff", "/d/uz.dic"}));
    // Extensions match in any letter case, and the .aff path comes first even when listed second.
    EXPECT_EQ(dictionary_pair({"/d/b.Dic", "/d/a.AFF"}), (Pair{"/d/a.AFF", "/d/b.Dic"}));
    EXPECT_EQ(dictionary_pair({"/d/a.aff", "/d/notes.txt", "/d/a.dic"}), (Pair{"/d/a.aff", "/d/a.dic"}));
    for (const Paths& refused : {Paths{"/d/a.aff", "/d/b.aff", "/d/a.dic"}, Paths{"/d/a.aff"}, Paths{"/d/a.dic"},
                                 Paths{}, Paths{"/d/aff", "/d/dic"}, Paths{"/d/a.aff.bak", "/d/a.dic"}})
        EXPECT_EQ(dictionary_pair(refused), std::nullopt) << refused.size();
}

} // namespace
