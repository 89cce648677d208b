/*
 * Turns listed entries into the script text that the site's pages read about their files. An entry
 * is first split into names and kind; its metadata is left empty here and must be filled in before
 * the fields are written or the album summed up, or captions and days are missing. Summaries,
 * gathered by album number, then become one script variable. Nothing here keeps state, so results
 * depend on the arguments alone.
 */
#include "generation/folder_data.h"

#include "generation/html_escape.h"
#include "platform/file_types.h"
#include "platform/text_rules.h"

namespace gal::folderdata {

FileFacts factsOf(const QString &listedEntry)
{
    FileFacts f;
    const QString entry = trimBlanks(listedEntry);
    f.name = fileNamePart(entry);
    QString folder = folderPart(entry);
    // Trailing slashes go first, so that the name is taken from the folder's last part and not
    // from what follows a slash.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    f.folder = fileNamePart(folder);
    f.kind = filetypes::dataKind(f.name);
    return f;
}

QByteArray fields(const FileFacts &facts)
{
    QByteArray out;
    const auto add = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        // Tests the output, not the field's place, so skipped fields leave no stray comma; the
        // caller supplies any separator before the first.
        if (!out.isEmpty())
            out += ", ";
        out += QByteArray("\"") + key + "\": " + scriptString(value);
    };
    add("nome", facts.name);
    add("cartella", facts.folder);
    add("tipo", facts.kind);
    add("didascalia", facts.meta.caption);
    add("titolo", facts.meta.title);
    add("data", facts.meta.date);
    add("fotocamera", facts.meta.camera);
    return out;
}

Album summary(const QString &albumFolder, const QMap<int, FileFacts> &facts, const QMap<int, Preview> &previews)
{
    Album a;
    a.files = int(facts.size());
    for (const FileFacts &f : facts) {
        // Compared by name alone: two folders of the same name in different places count as one.
        if (!f.folder.isEmpty() && !a.folders.contains(f.folder))
            a.folders.append(f.folder);
        // The first ten characters hold year, month and day, zero-padded, so comparing text orders
        // the days. Undated files still count in the total.
        const QString day = f.meta.date.left(10);
        if (day.isEmpty())
            continue;
        if (a.firstDay.isEmpty() || day < a.firstDay)
            a.firstDay = day;
        if (a.lastDay.isEmpty() || day > a.lastDay)
            a.lastDay = day;
    }
    if (!previews.isEmpty()) {
        // The map is sorted by position: with previews at 2 and 5, the cover is that of 2.
        a.cover = albumFolder + u'/' + previews.first().name;
        a.coverSize = previews.first().size;
    }
    return a;
}

QByteArray siteData(const std::map<int, Album> &albums)
{
    QByteArray out = "var ALBUM = {\r\n";
    for (auto it = albums.cbegin(); it != albums.cend(); ++it) {
        const Album &a = it->second;
        out += "\"" + QByteArray::number(it->first) + "\": {";
        if (!a.cover.isEmpty())
            out += "\"copertina\": [" + scriptString(QString::fromLatin1(linkTarget(a.cover))) + ", "
                + QByteArray::number(a.coverSize.width) + ", " + QByteArray::number(a.coverSize.height) + "], ";
        out += "\"cartelle\": [";
        for (qsizetype i = 0; i < a.folders.size(); ++i)
            out += (i ? ", " : "") + scriptString(a.folders.at(i));
        out += "], \"file\": " + QByteArray::number(a.files);
        // Both days are set from the same first dated file, so testing one covers both.
        if (!a.firstDay.isEmpty())
            out += ", \"date\": [" + scriptString(a.firstDay) + ", " + scriptString(a.lastDay) + "]";
        out += std::next(it) == albums.cend() ? "}\r\n" : "},\r\n";
    }
    out += "};\r\n";
    return out;
}

}  // namespace gal::folderdata
