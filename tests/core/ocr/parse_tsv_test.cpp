/*
 * Checks that Tesseract's tab-separated table is reduced to usable words, with faulty rows skipped
 * instead of failing the whole parse.
 */
#include "core/ocr/ocr_types.hpp"

#include <gtest/gtest.h>

using namespace core::ocr;

TEST(ParseTsv, KeepsOnlyWellFormedWordRows) {
    std::string tsv =
        "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
        "1\t1\t0\t0\t0\t0\t0\t0\t100\t100\t-1\t\n"
        "4\t1\t1\t1\t1\t0\t10\t10\t50\t20\t-1\t\n"
        "5\t1\t1\t1\t1\t1\t10\t12\t30\t18\t95.5\tSalom\r\n"
        "5\t1\t1\t1\t1\t2\t10\t12\t30\t18\t-1\tdropped\n"
        "5\t1\t1\t1\t1\t3\t10\t12\t30\t18\t90\t   \n"
        "5\t1\t1\t1\t1\t4\t10\t12\t30\n"
        "5\t1\t2.7\t-3\t1\t5\t1\t2\t3\t4\t80\t tab\tinside \n"
        "5\t1\t1\t1\t1\t6\tx\t12\t30\t18\t90\tbadleft\n"
        "5\t1\t1\t1\t1\t7\t1\t2\t3\t4\tNaN\tnan\n";
    auto words = parse_tsv(tsv);
    // Of nine data rows three stay: "Salom", the text with a tab inside, and "nan", whose
    // unreadable confidence does not cost it its place.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], (OcrWord{"Salom", 10, 12, 30, 18, 95.5f, 1, 1, 1}));
    EXPECT_EQ(words[1].text, "tab\tinside");
    // 2.7 is cut to 2 and -3 is raised to 0.
    EXPECT_EQ(words[1].block, 2u);
    EXPECT_EQ(words[1].paragraph, 0u);
    EXPECT_EQ(words[2].text, "nan");
}
