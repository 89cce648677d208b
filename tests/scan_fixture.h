#pragma once

#include "tests/window_fixture.h"

#include <QDir>

namespace gal::test {

// A folder tree made by the test, below a temporary root.
struct Tree {
    QTemporaryDir dir;
    QString root = dir.path();

    QString path(const QString &relative) const { return root + u'/' + relative; }
    // Empty files (and the folders above them) below the root.
    void files(const QStringList &relatives) const
    {
        for (const QString &r : relatives)
            writeFile(path(r));
    }
    void folder(const QString &relative) const { QDir().mkpath(path(relative)); }
};

// Types the input folder and the extension and clicks the scan button.
inline QStringList scan(WindowFixture &f, const QString &folder, const QString &extension)
{
    f.window->controls().setText(TextBox::txtPATH_RICERCA, folder);
    f.window->controls().setText(TextBox::txtESTENSIONE, extension);
    f.click(QStringLiteral("cmdCONFERMA"));
    return f.list();
}

// The given names of a folder in the order the file system lists them: files, then folders.
inline QStringList inListingOrder(const QString &folder, const QStringList &names)
{
    RealFileSystem fs;
    FolderListing listing;
    fs.enumerate(folder, listing, {});
    QStringList ordered;
    for (qsizetype i = 0; i < listing.fileCount(); ++i)
        if (names.contains(listing.file(i)))
            ordered.append(listing.file(i).toString());
    for (qsizetype i = 0; i < listing.folderCount(); ++i)
        if (names.contains(listing.folder(i)))
            ordered.append(listing.folder(i).toString());
    return ordered;
}

// Entries /foto/e0, /foto/e1, ...
inline QStringList numbered(int count, const QString &prefix = QStringLiteral("/foto/e"))
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

// The rows of the file list that are selected, in order.
inline QList<int> selectedRows(const WindowFixture &f)
{
    QList<int> rows;
    for (int i = 0; i < f.window->controls().listCount(); ++i)
        if (f.window->controls().listSelected(i))
            rows.append(i);
    return rows;
}

// What the user saw and heard, in order: "beep", "ok: text", "yesno: text".
inline QStringList seen(const FakeMessages &messages)
{
    QStringList out;
    for (const FakeMessages::Shown &s : messages.shown)
        out.append(s.kind == FakeMessages::Beep     ? QStringLiteral("beep")
                       : s.kind == FakeMessages::Ok ? QStringLiteral("ok: ") + s.text
                                                    : QStringLiteral("yesno: ") + s.text);
    return out;
}

}  // namespace gal::test
