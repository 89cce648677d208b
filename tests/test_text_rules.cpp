#include "text_rules.h"

#include <gtest/gtest.h>

namespace gal {
namespace {

struct ValueCase {
    const char *why;
    const char *text;
    double value;
};

TEST(TextRules, NumericValueOfABox)
{
    const ValueCase cases[] = {
        {"plain number", "9", 9},
        {"leading blanks and a fraction, trailing text ignored", " 2.5x", 2.5},
        {"digits then letters", "12abc", 12},
        {"letters first count as 0", "abc", 0},
        {"empty text counts as 0", "", 0},
        {"negative number", "-3", -3},
        {"a dot alone is no number", ".", 0},
        {"fraction without integer part", ".5", 0.5},
        {"blanks only", "   ", 0},
        {"exponent", "1e3", 1000},
    };
    for (const ValueCase &c : cases)
        EXPECT_DOUBLE_EQ(textValue(QString::fromUtf8(c.text)), c.value) << c.why;
}

struct PathCase {
    const char *why;
    const char *path;
    const char *folder;
    const char *name;
};

TEST(TextRules, FolderAndFileNameParts)
{
    const PathCase cases[] = {
        {"no separator: all name", "index.htm", "", "index.htm"},
        {"trailing separator: no name", "/home/foto/", "/home/foto/", ""},
        {"the root", "/", "/", ""},
        {"a file in the root", "/a.jpg", "/", "a.jpg"},
        {"nested path", "/home/foto/mare/a.b.jpg", "/home/foto/mare/", "a.b.jpg"},
        {"double separator kept in the folder", "//index.htm", "//", "index.htm"},
        {"empty path", "", "", ""},
    };
    for (const PathCase &c : cases) {
        EXPECT_EQ(folderPart(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder)) << c.why;
        EXPECT_EQ(fileNamePart(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.why;
    }
}

TEST(TextRules, ChosenCaseAndTrim)
{
    EXPECT_EQ(inCase(QStringLiteral("Mare.Jpg"), true), QStringLiteral("MARE.JPG"));
    EXPECT_EQ(inCase(QStringLiteral("Mare.Jpg"), false), QStringLiteral("mare.jpg"));
    EXPECT_EQ(trimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(trimBlanks(QStringLiteral("\ta\t")), QStringLiteral("\ta\t")) << "only blanks are trimmed";
}

}  // namespace
}  // namespace gal
