#include "file_system.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <functional>

namespace gal::test {
namespace {

QStringList files(const FolderListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.fileCount(); ++i)
        names.append(listing.file(i).toString());
    return names;
}

QStringList folders(const FolderListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.folderCount(); ++i)
        names.append(listing.folder(i).toString());
    return names;
}

QList<QByteArray> readAll(FileSystem &fs, const QString &path)
{
    QList<QByteArray> lines;
    auto reader = fs.openRead(path);
    if (!reader)
        return lines;
    QByteArray line;
    while (reader->readLine(line))
        lines.append(line);
    return lines;
}

TEST(FileSystem, LinesEndAtCarriageReturns)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    const struct {
        const char *why;
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
        {"CR alone ends a line", "a\rb\r", {"a", "b"}},
        {"a lone LF stays in the line", "a\nb\r\nc", {"a\nb", "c"}},
        {"last line without an end", "a\r\nlast", {"a", "last"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty file has no line", "", {}},
        {"bytes pass unchanged", "\xe8\xff\x01\r\n", {"\xe8\xff\x01"}},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath("t.htm");
        writeFile(path, c.bytes);
        EXPECT_EQ(readAll(fs, path), c.lines) << c.why;
    }
    // A CR LF split across the reader's chunks is still one line end.
    QByteArray big(65535, 'x');
    big.append("\r\nend");
    writeFile(dir.filePath("big.htm"), big);
    const auto lines = readAll(fs, dir.filePath("big.htm"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "end");
}

TEST(FileSystem, WrittenLinesEndWithCrLf)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    auto writer = fs.create(dir.filePath("out.htm"));
    ASSERT_TRUE(writer);
    writer->writeLine("<HTML>");
    writer->writeLine("");
    writer->writeLine("a\nb");
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(readFile(dir.filePath("out.htm")), QByteArray("<HTML>\r\n\r\na\nb\r\n"));
}

// Copying onto the source itself, by whatever name, must leave the source whole.
TEST(FileSystem, CopyNeverHarmsItsSource)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    const QByteArray content = "original bytes of the photo";
    const QString src = dir.filePath("foto.jpg");
    const struct {
        const char *why;
        std::function<QString()> destination;
        bool refused;
    } cases[] = {
        {"same path", [&] { return src; }, true},
        {"same path spelled another way", [&] { return dir.path() + "/./foto.jpg"; }, true},
        {"hard link", [&] { QString d = dir.filePath("hard.jpg"); ::link(QFile::encodeName(src), QFile::encodeName(d)); return d; }, true},
        {"symbolic link to it", [&] { QString d = dir.filePath("sym.jpg"); QFile::link(src, d); return d; }, true},
        {"another existing file is replaced", [&] { QString d = dir.filePath("other.jpg"); writeFile(d, "old"); return d; }, false},
        {"a new file", [&] { return dir.filePath("new.jpg"); }, false},
    };
    for (const auto &c : cases) {
        writeFile(src, content);
        const QString dst = c.destination();
        const FsError e = fs.copyFile(src, dst);
        EXPECT_EQ(readFile(src), content) << c.why;
        if (c.refused) {
            EXPECT_EQ(e.number, err::FileExists) << c.why;
        } else {
            EXPECT_FALSE(e) << c.why;
            EXPECT_EQ(readFile(dst), content) << c.why;
        }
        QFile::remove(dir.filePath("hard.jpg"));
        QFile::remove(dir.filePath("sym.jpg"));
    }
}

TEST(FileSystem, CopyDoesNotWriteThroughALinkInTheDestination)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("src.jpg"), "new");
    writeFile(dir.filePath("elsewhere.txt"), "keep me");
    QFile::link(dir.filePath("elsewhere.txt"), dir.filePath("dst.jpg"));
    EXPECT_FALSE(fs.copyFile(dir.filePath("src.jpg"), dir.filePath("dst.jpg")));
    EXPECT_EQ(readFile(dir.filePath("elsewhere.txt")), "keep me");
    EXPECT_EQ(readFile(dir.filePath("dst.jpg")), "new");
    EXPECT_FALSE(QFileInfo(dir.filePath("dst.jpg")).isSymLink());
}

TEST(FileSystem, FailuresCarryTheirNumbers)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    FsError e;
    EXPECT_EQ(fs.copyFile(dir.filePath("missing.jpg"), dir.filePath("x.jpg")).number, err::FileNotFound);
    EXPECT_FALSE(fs.create(dir.filePath("no/such/folder/index.htm"), &e));
    EXPECT_EQ(e.number, err::PathNotFound);
    EXPECT_FALSE(fs.openRead(dir.filePath("missing.htm"), &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_FALSE(fs.makeDir(dir.filePath("d")));
    EXPECT_EQ(fs.makeDir(dir.filePath("d")).number, err::FileExists);
    EXPECT_EQ(fs.setCurrent(dir.filePath("nowhere")).number, err::PathNotFound);
    FolderListing listing;
    EXPECT_EQ(fs.enumerate(dir.filePath("nowhere"), listing).number, err::PathNotFound);
    EXPECT_EQ(errText({err::PathFileAccess, errorDescription(err::PathFileAccess)}),
              " 75 - Errore di accesso al percorso/file");
    EXPECT_EQ(errText({-5, "x"}), "-5 - x");
}

TEST(FileSystem, RenameNeverReplacesAnotherFile)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("Mare.JPG"), "mare");
    writeFile(dir.filePath("mare.jpg"), "another photo");
    EXPECT_EQ(fs.rename(dir.filePath("Mare.JPG"), dir.filePath("mare.jpg")).number, err::FileExists);
    EXPECT_EQ(readFile(dir.filePath("Mare.JPG")), "mare");
    EXPECT_EQ(readFile(dir.filePath("mare.jpg")), "another photo");
    EXPECT_FALSE(fs.rename(dir.filePath("Mare.JPG"), dir.filePath("MARE.JPG")));
    EXPECT_EQ(readFile(dir.filePath("MARE.JPG")), "mare");
    EXPECT_FALSE(fs.rename(dir.filePath("MARE.JPG"), dir.filePath("MARE.JPG"))) << "same name is nothing to do";
}

TEST(FileSystem, EnumerationLeavesOutHiddenAndSpecialEntries)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("a.jpg"));
    writeFile(dir.filePath(".hidden.jpg"));
    writeFile(dir.filePath(".hiddendir/b.jpg"));
    writeFile(dir.filePath("sub/c.jpg"));
    QFile::link(dir.filePath("a.jpg"), dir.filePath("link.jpg"));
    QFile::link(dir.filePath("sub"), dir.filePath("linkdir"));
    QFile::link(dir.filePath("gone.jpg"), dir.filePath("dangling.jpg"));
    ::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")), 0644);
    FolderListing listing;
    ASSERT_FALSE(fs.enumerate(dir.path(), listing));
    EXPECT_EQ(files(listing), QStringList({"a.jpg", "link.jpg"}));
    EXPECT_EQ(folders(listing), QStringList({"sub"}));
}

TEST(FileSystem, EnumerationIsInNameOrderLetterCaseAside)
{
    // Each kind in this order, whatever order the names are made in: the ASCII letters
    // folded to lower case (so "_" comes before every letter), then by UTF-16 code, which
    // puts a character beyond U+FFFF before a full-width one; no natural number order.
    const QStringList names = {"_prima.jpg", "A.jpg", "a.jpg", "b.jpg", "foto", "foto.jpg", "foto_09.jpg",
                               "foto_10.jpg", "foto_9.jpg", "Mare", "mare.JPG", "Zeta.jpg", "\u00c9.jpg",
                               "\u00e8.jpg", "\U0001F600.jpg", "\uFF21.jpg"};
    const QStringList subfolders = {"Album", "album 2", "cartella", "\u00e0 parte"};
    QTemporaryDir dir;
    for (qsizetype i = names.size() - 1; i >= 0; i -= 2)
        writeFile(dir.filePath(names[i]));
    for (qsizetype i = names.size() - 2; i >= 0; i -= 2)
        writeFile(dir.filePath(names[i]));
    for (const QString &name : subfolders)
        QDir().mkpath(dir.filePath(name));
    RealFileSystem fs;
    FolderListing listing;
    ASSERT_FALSE(fs.enumerate(dir.path(), listing));
    EXPECT_EQ(files(listing), names);
    EXPECT_EQ(folders(listing), subfolders);
}

}  // namespace
}  // namespace gal::test
