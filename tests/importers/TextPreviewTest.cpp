// The preview's two views of a text file's rows.
#include "TextPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ImportSplit Split(int mode, char separator, std::int64_t run = 3)
{
    ImportSplit s;
    s.separatorMode = mode;
    s.separator = separator;
    s.minimumBlankRun = run;
    return s;
}

struct ColumnCase {
    char const* what;
    std::vector<std::string> rows;
    ImportSplit split;
    int layout;
    bool swap;
    double unit;
    bool columns;
    std::vector<std::string> shown;
};

TEST(TextPreview, ColumnsFollowLayoutSeparatorSwapAndUnit)
{
    const ColumnCase cases[] = {
        {"decimal comma", {"100.5;200,25;3"}, Split(2, ';'), 3, false, 1, true, {"100.5\t200.25\t3"}},
        {"centimeters", {"1234\t5678\t90\tP1"}, Split(1, '\t'), 1, false, 0.01, true, {"12.34\t56.78\t0.9\tP1"}},
        {"six digits", {"5123456.7;1;2"}, Split(2, ';'), 3, false, 1, true, {"5.12346e+06\t1\t2"}},
        {"swap", {"1;2;3"}, Split(2, ';'), 3, true, 1, true, {"2\t1\t3"}},
        {"code first with comment", {"P7;10;20;3.50;wall"}, Split(2, ';'), 6, false, 0.01, true,
         {"P7\t0.1\t0.2\t0.035\twall"}},
        {"missing fields", {"1\t2"}, Split(1, '\t'), 1, false, 1, true, {"1\t2\t0\t "}},
        {"comment before code", {"1;2;wall;P3"}, Split(2, ';'), 5, false, 1, true, {"1\t2\twall\tP3"}},
        {"word in a coordinate", {"a;2;3"}, Split(2, ';'), 3, false, 0.01, true, {"1.79769e+306\t0.02\t0.03"}},
        {"blank runs", {"1  2 3"}, Split(3, '\t', 2), 3, false, 1, true, {"1\t2\t0"}},
        {"no row holds it", {"1 2 3", "4 5 6"}, Split(2, ';'), 3, false, 1, false, {"1 2 3", "4 5 6"}},
        {"empty other field", {"1;2;3"}, Split(4, 0), 3, false, 1, false, {"1;2;3"}},
        {"a row without it still read", {"1;2;3", "7"}, Split(2, ';'), 3, false, 1, true, {"1\t2\t3", "7\t0\t0"}},
    };
    for (ColumnCase const& c : cases) {
        std::vector<std::string> rows = c.rows;
        EXPECT_EQ(TextPreviewColumns(rows, c.split, c.layout, c.swap, c.unit), c.columns) << c.what;
        EXPECT_EQ(rows, c.shown) << c.what;
    }
}

TEST(TextPreview, EveryLayoutShowsItsFieldsInFileOrder)
{
    // Codes and comments are marked "f" so that each column tells which field it took.
    struct {
        int layout;
        char const* row;
        char const* shown;
    } const cases[] = {
        {1, "1;2;3;f4;f5", "1\t2\t3\tf4"},       {2, "f1;2;3;4;f5", "f1\t2\t3\t4"},
        {3, "1;2;3;f4;f5", "1\t2\t3"},           {4, "1;2;f3;f4;f5", "1\t2\tf3\tf4"},
        {5, "1;2;f3;f4;f5", "1\t2\tf3\tf4"},     {6, "f1;2;3;4;f5", "f1\t2\t3\t4\tf5"},
        {7, "1;2;3;f4;f5", "1\t2\t3\tf4\tf5"},
    };
    for (auto const& c : cases) {
        std::vector<std::string> rows = {c.row};
        ASSERT_TRUE(TextPreviewColumns(rows, Split(2, ';'), c.layout, false, 1)) << c.layout;
        EXPECT_EQ(rows, std::vector<std::string>{c.shown}) << c.layout;
    }
}

TEST(TextPreview, RawTextMarksBlanksAndTabs)
{
    EXPECT_EQ(TextPreviewRaw({"1 2\t3", "x"}), "1\xE2\x80\xA2"
                                               "2\xC2\xBB   3\nx\n");
    EXPECT_EQ(TextPreviewRaw({}), "");
}

}  // namespace
