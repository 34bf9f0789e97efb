// QM_String as a value: buffers, access, search, transformation, comparison and splitting.
#include "StringTestUtil.h"

#include "Session.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Str;
using kvtest::Strs;
using kvtest::U8;
using V = std::vector<std::string>;

TEST(QM_String, BuffersAreExactlySized)
{
    kvhost::Session s;
    QM_String a;
    EXPECT_EQ(a.units, nullptr);
    a = "abc";
    EXPECT_EQ(a.length, 3u);
    EXPECT_EQ(a.capacity, 4u);
    a += "d";  // one more unit reallocates to exactly the need
    EXPECT_EQ(a.capacity, 5u);
    a = "xy";  // fits: the buffer is reused
    EXPECT_EQ(a.capacity, 5u);
    EXPECT_EQ(Str(a), "xy");
    a.SetSize(10, true);
    EXPECT_EQ(a.capacity, 10u);
    EXPECT_EQ(Str(a), "xy");
    a.SetSize(2, true);  // cut to n - 1 units
    EXPECT_EQ(Str(a), "x");
    a.SetSize(4, false);
    EXPECT_EQ(Str(a), "");
    EXPECT_EQ(a.capacity, 4u);

    QM_String b("hello", QM_String::Application);
    EXPECT_TRUE(b.THIS_Alloc(3, true));  // capacity already enough: nothing
    EXPECT_EQ(b.capacity, 6u);
    EXPECT_TRUE(b.THIS_Alloc(9, true));
    EXPECT_EQ(b.capacity, 9u);
    EXPECT_EQ(Str(b), "hello");
    EXPECT_TRUE(b.THIS_Alloc(20, false));
    EXPECT_EQ(Str(b), "");

    QM_String moved(&b);
    EXPECT_EQ(b.units, nullptr);
    EXPECT_EQ(moved.capacity, 20u);
    moved.SetToNullString();
    EXPECT_EQ(moved.units, nullptr);
}

TEST(QM_String, ConstructionAndAssignment)
{
    kvhost::Session s;
    EXPECT_EQ(Str(QM_String(static_cast<const char*>(nullptr))), "<null>");
    EXPECT_EQ(Str(QM_String("abcdef", 3, QM_String::Application)), "abc");
    EXPECT_EQ(Str(QM_String("abcdef", 0, QM_String::Application)), "abcdef");
    const unsigned short u[] = {'h', 0x0416, 'i', 0};
    EXPECT_EQ(Str(QM_String(u)), "h\xD0\x96i");
    EXPECT_EQ(Str(QM_String(u, 2)), "h\xD0\x96");
    EXPECT_EQ(Str(QM_String(u, 0)), "<null>");
    EXPECT_EQ(Str(QM_String(static_cast<const unsigned short*>(nullptr))), "<null>");

    QM_String a("text", QM_String::Application);
    a = a;
    EXPECT_EQ(Str(a), "text");
    a = QM_String();
    EXPECT_EQ(a.units, nullptr);
    a = "x";
    a = static_cast<const char*>(nullptr);
    EXPECT_EQ(a.units, nullptr);
    a = u;
    EXPECT_EQ(Str(a), "h\xD0\x96i");

    QM_String cat;
    EXPECT_TRUE(cat.SetCat("abc", 2, nullptr, 0, "xyz", 99));
    EXPECT_EQ(Str(cat), "abxyz");
    EXPECT_TRUE(cat.SetCat(nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_EQ(cat.length, 0u);
    // A count beyond the string's end never reads past its terminator.
    const char shortText[] = {'q', 0, 'X', 'X'};
    EXPECT_TRUE(cat.SetCat(shortText, 4, "", 0, nullptr, 0));
    EXPECT_EQ(Str(cat), "q");
}

TEST(QM_String, CopyAndConcatenateIntoItself)
{
    kvhost::Session s;
    QM_String a("abcdef", QM_String::Application);
    EXPECT_TRUE(a.THIS_CopyString(a, 2, 3));
    EXPECT_EQ(Str(a), "cde");
    EXPECT_TRUE(a.THIS_CopyString(a, 1, 99));
    EXPECT_EQ(Str(a), "de");
    EXPECT_FALSE(a.THIS_CopyString(a, 5, 1));
    EXPECT_EQ(a.units, nullptr);
    a = "ab";
    EXPECT_FALSE(a.THIS_CopyString(QM_String()));
    EXPECT_EQ(a.units, nullptr);

    a = "ab";
    EXPECT_TRUE(a.THIS_SetToConcatenatedString(a, a));
    EXPECT_EQ(Str(a), "abab");
    EXPECT_EQ(a.capacity, 5u);
    a += a;
    EXPECT_EQ(Str(a), "abababab");
    EXPECT_TRUE(a.THIS_SetToConcatenatedString(QM_String(), QM_String()));
    EXPECT_EQ(a.units, nullptr);

    QM_String b("x", QM_String::Application);
    EXPECT_EQ(Str(b + "y" + b), "xyx");
    EXPECT_EQ(Str("p" + b), "px");
    EXPECT_TRUE(b.THIS_Append(static_cast<const char*>(nullptr), 0, QM_String::Application));
    const unsigned short z[] = {'z', 'w'};
    EXPECT_TRUE(b.THIS_Append(z, 1));
    EXPECT_EQ(Str(b), "xz");
    EXPECT_EQ(b.capacity, 3u);
}

TEST(QM_String, RepeatedSequence)
{
    kvhost::Session s;
    const QM_String ab("ab", QM_String::Application);
    EXPECT_EQ(Str(QM_String::RepeatedSequence(ab, 3)), "ababab");
    EXPECT_EQ(QM_String::RepeatedSequence(ab, 3).capacity, 7u);
    EXPECT_EQ(QM_String::RepeatedSequence(ab, 0).length, 0u);
    EXPECT_EQ(QM_String::RepeatedSequence(ab, -2).units, nullptr);
    EXPECT_EQ(QM_String::RepeatedSequence(QM_String(), 2).units, nullptr);
    // A size beyond any buffer gives the empty string instead of a wrapped, too small one.
    const QM_Long huge = kv::kWindowsVariant ? QM_Long(0x7FFFFFFF) : QM_Long(1) << 40;
    EXPECT_EQ(QM_String::RepeatedSequence(QM_String("abc", QM_String::Application), huge).units, nullptr);
}

TEST(QM_String, AccessAndSubstrings)
{
    kvhost::Session s;
    QM_String a = U8("ab\xD0\x96");
    EXPECT_EQ(a.CharAt(0), 'a');
    EXPECT_EQ(a.CharAt(2), '?');  // no one-byte form in the application encoding
    EXPECT_EQ(a.CharAt(3), 0);
    EXPECT_EQ(a.UCharAt(2), 0x0416);
    EXPECT_EQ(a.UCharAt(9), 0);
    a.SetCharAt(0, 'z');
    a.SetCharAt(7, 'q');
    a.SetUCharAt(1, 0x0430);
    a.SetUCharAt(3, 'q');
    EXPECT_EQ(Str(a), "z\xD0\xB0\xD0\x96");

    struct Case {
        const char* name;
        QM_String result;
        const char* expected;
    };
    const QM_String abc("abc", QM_String::Application);
    const QM_String abcdef("abcdef", QM_String::Application);
    const Case cases[] = {
        {"from 1", abc.Substring(1), "bc"},
        {"from the length: empty with buffer", abc.Substring(3), ""},
        {"beyond the length: no buffer", abc.Substring(4), "<null>"},
        {"count cut", abc.Substring(1, 10), "bc"},
        {"count", abcdef.Substring(2, 3), "cde"},
        {"no buffer", QM_String().Substring(0), "<null>"},
        {"end 2 before 1", abcdef.EndSubstring(2, 1), "de"},
        {"end whole", abcdef.EndSubstring(6, 0), "abcdef"},
        {"end too long", abcdef.EndSubstring(6, 1), "<null>"},
        {"end beyond", abcdef.EndSubstring(0, 7), "<null>"},
        {"end huge count", abcdef.EndSubstring(0xFFFFFFFFu, 2), "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.result), c.expected) << c.name;
}

TEST(QM_String, Trim)
{
    kvhost::Session s;
    struct Case {
        const char* in;
        bool lead, trail, tabs;
        const char* expected;
    };
    const Case cases[] = {
        {"  a b  ", true, true, false, "a b"},
        {"  a b  ", true, false, false, "a b  "},
        {"  a b  ", false, true, false, "  a b"},
        {"  a b  ", false, false, false, "  a b  "},
        {"\t a \t", true, true, false, "\t a \t"},
        {"\t a \t", true, true, true, "a"},
        {"   ", true, true, false, ""},
        {"   ", false, false, false, ""},
        {"   ", true, false, true, ""},
        {" \t ", false, true, true, ""},
        {"", true, true, true, ""},
    };
    for (const Case& c : cases) {
        const QM_String t = QM_String(c.in, QM_String::Application).THIS_Trim(c.lead, c.trail, c.tabs);
        EXPECT_EQ(Str(t), c.expected) << '"' << c.in << "\" " << c.lead << c.trail << c.tabs;
        EXPECT_EQ(t.capacity, t.length + 1);
    }
    EXPECT_EQ(QM_String().THIS_Trim(true, true, true).units, nullptr);
}

TEST(QM_String, Search)
{
    kvhost::Session s;
    const QM_String t("abcabcab", QM_String::Application);
    const QM_String none;
    const QM_String empty("", QM_String::Application);
    auto S = [](const char* x) { return QM_String(x, QM_String::Application); };
    struct Case {
        const char* name;
        Int32 got, expected;
    };
    const Case cases[] = {
        {"IndexOf", t.IndexOf(S("bc")), 1},
        {"IndexOf from", t.IndexOf(S("bc"), 2), 4},
        {"IndexOf missing", t.IndexOf(S("bd")), -1},
        {"IndexOf start at length", t.IndexOf(S("a"), 8), -1},
        {"IndexOf empty pattern", t.IndexOf(empty), -1},
        {"IndexOf pattern without buffer", t.IndexOf(none), -1},
        {"IndexOf in no buffer", none.IndexOf(S("a")), -1},
        {"IndexOf longer pattern", S("ab").IndexOf(S("abc")), -1},
        {"IgnoreCase", t.IndexOfIgnoreCase(S("CAB")), 2},
        {"IgnoreCase Cyrillic", U8("\xD0\xB0\xD0\x96").IndexOfIgnoreCase(U8("\xD0\xB6")), 1},
        {"LastIndexOf", t.LastIndexOf(S("ab")), 6},
        {"LastIndexOf at or before", t.LastIndexOf(S("ab"), 5), 3},
        {"LastIndexOf may extend past start", t.LastIndexOf(S("abc"), 3), 3},
        {"LastIndexOf start beyond", t.LastIndexOf(S("ab"), 8), -1},
        {"LastIndexOf empty", empty.LastIndexOf(S("a")), -1},
        {"IndexOf char", t.IndexOf('c'), 2},
        {"IndexOf char from", t.IndexOf('c', 3), 5},
        {"IndexOf zero char", t.IndexOf('\0'), -1},
        {"LastIndexOf char", t.LastIndexOf('c'), 5},
        {"LastIndexOf char before", t.LastIndexOf('c', 4), 2},
        {"LastIndexOf char none", t.LastIndexOf('z'), -1},
        {"LastIndexOf char empty", none.LastIndexOf('a'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;

    EXPECT_TRUE(t.StartsWith(S("abc")));
    EXPECT_TRUE(t.StartsWith(S("cab"), 2));
    EXPECT_FALSE(t.StartsWith(S("ab"), 8));
    EXPECT_FALSE(t.StartsWith(S("abcabcabc")));
    EXPECT_FALSE(t.StartsWith(empty));
    EXPECT_FALSE(none.StartsWith(S("a")));
    EXPECT_TRUE(t.EndsWith(S("cab")));
    EXPECT_TRUE(t.EndsWith(t));
    EXPECT_FALSE(t.EndsWith(S("ca")));
    EXPECT_FALSE(t.EndsWith(empty));
    EXPECT_FALSE(S("ab").EndsWith(S("xab")));
}

TEST(QM_String, Transformation)
{
    kvhost::Session s;
    auto S = [](const char* x) { return QM_String(x, QM_String::Application); };
    EXPECT_EQ(Str(U8("Ab\xD0\x96z").ToLowerCase()), "ab\xD0\xB6z");
    EXPECT_EQ(Str(U8("Ab\xD0\xB6z").ToUpperCase()), "AB\xD0\x96Z");
    EXPECT_EQ(QM_String().ToLowerCase().units, nullptr);
    EXPECT_EQ(Str(S("a.b.c").Replace('.', '/')), "a/b/c");

    struct Case {
        const char* text;
        const char* pattern;
        const char* with;
        const char* expected;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"a-b-c", "-", "--", "a--b--c"},
        {"a-b-c", "-", "", "abc"},
        {"abc", "x", "y", "abc"},
        {"abab", "ab", "abab", "abababab"},
        // An empty pattern occurs nowhere: the text comes back unchanged, and the call ends.
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"abc", nullptr, "b", "<null>"},
        {"abc", "a", nullptr, "<null>"},
    };
    for (const Case& c : cases) {
        const QM_String r = S(c.text).Replace(c.pattern, c.with);
        EXPECT_EQ(Str(r), c.expected) << c.text << " / " << (c.pattern ? c.pattern : "null");
        if (r.units) {
            EXPECT_EQ(r.capacity, r.length + 1);
        }
    }
    EXPECT_EQ(QM_String().Replace(S("a"), S("b")).units, nullptr);
}

TEST(QM_String, ReplaceInPlace)
{
    kvhost::Session s;
    struct Case {
        const char* text;
        unsigned first, last;
        const char* with;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {
        {"abcd", 2, 3, "XYZ", true, "aXYZd"},
        {"abcd", 2, 0, "X", true, "aX"},
        {"abcd", 3, 99, "", true, "ab"},
        {"abcd", 1, 1, "", true, "bcd"},
        {"abcd", 4, 4, "Q", true, "abcQ"},
        {"abcd", 0, 2, "X", false, "abcd"},
        {"abcd", 5, 0, "X", false, "abcd"},
        {"abcd", 3, 2, "X", false, "abcd"},
    };
    for (const Case& c : cases) {
        QM_String t(c.text, QM_String::Application);
        EXPECT_EQ(t.Replace(c.first, c.last, QM_String(c.with, QM_String::Application)), c.ok) << c.text;
        EXPECT_EQ(Str(t), c.expected) << c.text << " " << c.first << "-" << c.last;
    }
    QM_String t("abcd", QM_String::Application);
    EXPECT_TRUE(t.Replace(2, 3, t));  // replaced by itself
    EXPECT_EQ(Str(t), "aabcdd");
}

TEST(QM_String, Compare)
{
    kvhost::Session s;
    auto S = [](const char* x) { return QM_String(x, QM_String::Application); };
    const QM_String none;
    const QM_String empty = S("");
    struct Case {
        const char* name;
        int got, expected;
    };
    const Case cases[] = {
        {"no buffer vs empty", QM_String::Compare(none, 0, empty, 0, 0), -1},
        {"empty vs no buffer", QM_String::Compare(empty, 0, none, 0, 0), 1},
        {"both without", QM_String::Compare(none, 0, none, 0, 0), 0},
        {"equal", QM_String::Compare(S("abc"), 0, S("abc"), 0, 0), 0},
        {"less", QM_String::Compare(S("abc"), 0, S("abd"), 0, 0), -1},
        {"prefix is less", QM_String::Compare(S("ab"), 0, S("abc"), 0, 0), -1},
        {"offsets", QM_String::Compare(S("xabc"), 1, S("abc"), 0, 0), 0},
        {"count", QM_String::Compare(S("abcx"), 0, S("abcy"), 0, 3), 0},
        {"by unit value", QM_String::Compare(U8("\xD0\x96"), 0, S("z"), 0, 0), 1},
        {"ignore case", QM_String::CompareIgnoreCase(S("ABC"), 0, S("abc"), 0, 0), 0},
        {"ignore case less", QM_String::CompareIgnoreCase(S("ABC"), 0, S("abd"), 0, 0), -1},
        {"offset past the end", QM_String::Compare(S("ab"), 5, S(""), 0, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_TRUE(S("a") < S("b"));
    EXPECT_TRUE(S("b") > S("a"));
    EXPECT_TRUE(S("a") <= S("a"));
    EXPECT_TRUE(S("a") >= S("a"));
    EXPECT_TRUE(none < empty);
}

TEST(QM_String, Splitting)
{
    kvhost::Session s;
    auto S = [](const char* x) { return QM_String(x, QM_String::Application); };
    QM_List<QM_String> l;
    l.AddData(S("stale"), -1);
    S("a,,b").Split(l, ',');
    EXPECT_EQ(Strs(l), (V{"a", "", "b"}));
    S("a,").Split(l, ',');
    EXPECT_EQ(Strs(l), (V{"a", ""}));
    S("").Split(l, ',');
    EXPECT_EQ(Strs(l), (V{""}));
    QM_String().Split(l, ',');
    EXPECT_EQ(Strs(l), (V{"<null>"}));
    S("abc").Split(l, '\0');
    EXPECT_EQ(Strs(l), (V{"abc"}));

    S(" a  b ").SplitBySpaces(l);
    EXPECT_EQ(Strs(l), (V{"", "a", "b", ""}));
    S("a\t \tb").SplitBySpaces(l);
    EXPECT_EQ(Strs(l), (V{"a", "b"}));

    S("a\r\nb\n").SplitLines(l, true, true);
    EXPECT_EQ(Strs(l), (V{"a", "b", ""}));
    S("a\r\nb\n").SplitLines(l, false, true);
    EXPECT_EQ(Strs(l), (V{"a\r\n", "b\n", ""}));
    S("c\rd").SplitLines(l, true, false);  // appended
    EXPECT_EQ(Strs(l), (V{"a\r\n", "b\n", "", "c", "d"}));
    S("\n\r\n\r").SplitLines(l, true, true);
    EXPECT_EQ(Strs(l), (V{"", "", "", ""}));
}

TEST(QM_String, ToData)
{
    kvhost::Session s;
    struct Case {
        const char* text;
        char sep;
        bool keepEmpty, normalise, tabs;
        V expected;
    };
    const Case cases[] = {
        {" x ; ; y ", ';', false, false, false, {"x", "y"}},
        {" x ; ; y ", ';', true, false, false, {"x", "", "y"}},
        {"\tx\t;y", ';', false, false, false, {"\tx\t", "y"}},
        {"\tx\t;y", ';', false, false, true, {"x", "y"}},
        {"a\r\nb\rc\vd", '\n', false, true, false, {"a", "b", "c", "d"}},
        {"a\r\nb", '\n', false, false, false, {"a\r", "b"}},
        {"", ';', true, false, false, {}},
        {";", ';', true, false, false, {"", ""}},
    };
    for (const Case& c : cases) {
        QM_String text(c.text, QM_String::Application);
        QM_List<QM_String> l;
        QM_String::ToData(text, l, c.sep, c.keepEmpty, c.normalise, c.tabs);
        EXPECT_EQ(Strs(l), c.expected) << '"' << c.text << '"';
    }
    // A unit without a one-byte form counts as '?'.
    QM_String text = U8("a\xD0\x96" "b");
    QM_List<QM_String> l;
    QM_String::ToData(text, l, '?', false, false, false);
    EXPECT_EQ(Strs(l), (V{"a", "b"}));
}

TEST(QM_String, ByteStrings)
{
    EXPECT_EQ(QM_String::Length("abc"), 3u);
    EXPECT_TRUE(QM_String::Equals("abc", "abc"));
    EXPECT_FALSE(QM_String::Equals("abc", nullptr));
    EXPECT_TRUE(QM_String::Equals("abcx", "abcy", 3));
    EXPECT_FALSE(QM_String::Equals("abcx", "abcy", 0));
    EXPECT_TRUE(QM_String::EqualsIgnoreCase("ABC", "abc"));
    EXPECT_TRUE(QM_String::EqualsIgnoreCase("ABCx", "abcY", 3));
    EXPECT_FALSE(QM_String::EqualsIgnoreCase("abc", "abc", 0));
    EXPECT_FALSE(QM_String::EqualsIgnoreCase(nullptr, "abc"));
    EXPECT_EQ(QM_String::Compare("a", "b"), -1);
    EXPECT_EQ(QM_String::Compare("b", "a"), 1);
    EXPECT_EQ(QM_String::Compare("ab", "ab"), 0);
    EXPECT_EQ(QM_String::Compare("\xC3", "a"), -1);  // signed bytes: 0x80 and up sort first
    EXPECT_EQ(QM_String::Compare(nullptr, "a"), -10);
    EXPECT_EQ(QM_String::CompareIgnoreCase("ABC", "abd"), -1);
    EXPECT_EQ(QM_String::CompareIgnoreCase("a", nullptr), -10);
}

}  // namespace
