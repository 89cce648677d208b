/*
 * Pins down the text rules of platform/text_rules.h with tables of inputs and expected results:
 * the number read from a box, the split of a path, a chosen letter case, trimming, and renaming by
 * case. The tests share no state and touch no files, so they can run in any order. Table text is
 * held as UTF-8 bytes and decoded to QString just before the call. A mismatch prints the row's
 * reason and the loop goes on, so one run shows all failing rows.
 */
#include "platform/text_rules.h"

#include <gtest/gtest.h>

namespace gal {
namespace {

struct ValueCase {
    const char *why;
    const char *text;
    double value;
};

// The longest numeric start of the text counts once leading blanks are skipped, and the rest is
// dropped: " 2.5x" gives 2.5. Text with no such start gives 0 rather than an error, so a caller
// cannot tell "abc" from "0" by the result.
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
    // The cut falls just after the last slash, so folder plus name gives back the path unchanged:
    // "/a.jpg" splits into "/" and "a.jpg". Code that joins the two again must not add a
    // separator.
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

// A listed file's rename changes letter case and nothing else; where it would do more the
// file keeps its name.
TEST(TextRules, RenameChangesLetterCaseOnly)
{
    const struct {
        const char *why;
        const char *name;
        bool upper;
        // Equal to name where the rename is refused. Refusal covers the whole name: one sharp s
        // keeps even ".jpg" in lower case when upper case is asked for.
        const char *renamed;
    } cases[] = {
        {"plain letters", "Foto-1A.JPG", false, "foto-1a.jpg"},
        {"plain letters, upper case", "Foto-1a.jpg", true, "FOTO-1A.JPG"},
        {"accented letters map one to one", "Citt\xc3\xa0 \xc3\x88.jpg", false, "citt\xc3\xa0 \xc3\xa8.jpg"},
        {"accented letters, upper case", "citt\xc3\xa0.jpg", true, "CITT\xc3\x80.JPG"},
        {"sharp s is lower case already",
         "Gro\xc3\x9f"
         "glockner.jpg",
         false,
         "gro\xc3\x9f"
         "glockner.jpg"},
        {"sharp s would become SS",
         "Gro\xc3\x9f"
         "glockner.jpg",
         true,
         "Gro\xc3\x9f"
         "glockner.jpg"},
        {"dotted capital I would gain a combining dot", "\xc4\xb0stanbul.jpg", false, "\xc4\xb0stanbul.jpg"},
        {"dotless i turns back into a plain i", "\xc4\xb1zmir.jpg", true, "\xc4\xb1zmir.jpg"},
        {"final sigma turns back into another sigma", "\xce\xb1\xcf\x82.jpg", true, "\xce\xb1\xcf\x82.jpg"},
        {"Kelvin sign turns back into a plain K", "\xe2\x84\xaa.jpg", false, "\xe2\x84\xaa.jpg"},
        {"a letter outside the first plane", "\xf0\x90\x90\x80.jpg", false, "\xf0\x90\x90\xa8.jpg"},
        {"no case at all", "\xe6\x9d\xb1\xe4\xba\xac.jpg", true, "\xe6\x9d\xb1\xe4\xba\xac.JPG"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caseRenamed(QString::fromUtf8(c.name), c.upper), QString::fromUtf8(c.renamed)) << c.why;
    // A byte of a name that is not UTF-8 has no case and stays the same byte.
    const QString latin1 = QStringLiteral("Citt") + QChar(0xDCE0) + QStringLiteral(".JPG");
    // The lone surrogate is appended as a QChar because decoding UTF-8 cannot yield one. It must
    // not block the rename either: the letters around it still change.
    EXPECT_EQ(caseRenamed(latin1, false), QStringLiteral("citt") + QChar(0xDCE0) + QStringLiteral(".jpg"));
}

}  // namespace
}  // namespace gal
