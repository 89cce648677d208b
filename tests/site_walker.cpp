/*
 * Walks a site folder on disk and checks that the references in its pages lead to files written
 * with exactly the same letter case. Control runs inwards: readPage finds the tags, readTag splits
 * a tag into attributes, attribute decides what a value means, and check follows a path part by
 * part. All results gather in one SiteWalk. m_page is the shared base for resolving and for
 * reporting, so it must be set before anything is checked; a list of web images is read with its
 * script set as the page for that time.
 */
#include "tests/site_walker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace gal::test {

namespace {

// Decodes in one pass from left to right, so "&amp;lt;" gives "&lt;" and is not decoded twice.
QString decodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QHash<QString, QString> named{{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                                               {"quot", "\""}, {"apos", "'"}, {"nbsp", QString(QChar(0xA0))}};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype semi = text.indexOf(u';', i);
        // A "&" opens an entity only with a ";" at most ten places on; the one in "?a=1&b=2" is
        // copied as text.
        if (text[i] != u'&' || semi < 0 || semi - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(u"#x") || name.startsWith(u"#X"))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.mid(1).toUInt(&ok, 10);
        if (ok) {
            // One code point may need two UTF-16 units, as "&#x1F305;" does, so it cannot go
            // through a single QChar.
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            i = semi;
        } else if (named.contains(name)) {
            out += named.value(name);
            i = semi;
        } else {
            // Only the "&" is copied here; the letters after it follow on the next turns.
            out += text[i];
        }
    }
    return out;
}

// Holds the state of one walk. Counters and sets are not reset, so each walk needs a new object.
class Walker {
public:
    explicit Walker(const QString &root) : m_root(QDir(root).absolutePath()) {}

    SiteWalk run()
    {
        QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString lower = path.toLower();
            if (lower.endsWith(u".htm") || lower.endsWith(u".html"))
                m_walk.pages.append(QDir(m_root).relativeFilePath(path));
        }
        // The iterator gives no fixed order; sorting keeps the reports the same from run to run.
        m_walk.pages.sort();
        for (const QString &page : std::as_const(m_walk.pages))
            readPage(page);
        m_walk.targets = QStringList(m_targets.begin(), m_targets.end());
        m_walk.targets.sort();
        return m_walk;
    }

private:
    void readPage(const QString &page)
    {
        QFile file(m_root + u'/' + page);
        if (!file.open(QIODevice::ReadOnly)) {
            // Written to the list directly, because m_page still names the page before.
            m_walk.broken.append({page, QString(), "page cannot be read"});
            return;
        }
        m_page = page;
        const QString text = QString::fromUtf8(file.readAll());
        qsizetype i = 0;
        while ((i = text.indexOf(u'<', i)) >= 0) {
            if (text.mid(i, 4) == u"<!--") {
                const qsizetype end = text.indexOf(u"-->", i + 4);
                // A comment that is not closed takes the rest of the page with it.
                i = end < 0 ? text.size() : end + 3;
                continue;
            }
            i = readTag(text, i + 1);
        }
    }

    // Reads the tag that starts at i (just after "<"); returns where to go on.
    qsizetype readTag(const QString &text, qsizetype i)
    {
        const qsizetype n = text.size();
        qsizetype start = i;
        // "!" and "/" belong to the name, so "</a>" reads as "/a" and a doctype begins with "!";
        // both are passed over below.
        while (i < n && (text[i].isLetterOrNumber() || text[i] == u'!' || text[i] == u'/'))
            ++i;
        const QString tag = text.mid(start, i - start).toLower();
        if (tag.isEmpty() || tag.startsWith(u'/') || tag.startsWith(u'!')) {
            const qsizetype end = text.indexOf(u'>', i);
            return end < 0 ? n : end + 1;
        }
        while (i < n && text[i] != u'>') {
            if (text[i].isSpace() || text[i] == u'/') {
                ++i;
                continue;
            }
            start = i;
            while (i < n && !text[i].isSpace() && text[i] != u'=' && text[i] != u'>')
                ++i;
            const QString name = text.mid(start, i - start).toLower();
            while (i < n && text[i].isSpace())
                ++i;
            QString value;
            bool hasValue = false;
            if (i < n && text[i] == u'=') {
                hasValue = true;
                ++i;
                while (i < n && text[i].isSpace())
                    ++i;
                if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                    const QChar quote = text[i];
                    // The value runs to the same kind of quote, so the other kind may stand inside
                    // it; without a closing quote it runs to the end of the text.
                    const qsizetype end = text.indexOf(quote, i + 1);
                    value = text.mid(i + 1, (end < 0 ? n : end) - i - 1);
                    i = end < 0 ? n : end + 1;
                } else {
                    start = i;
                    while (i < n && !text[i].isSpace() && text[i] != u'>')
                        ++i;
                    value = text.mid(start, i - start);
                }
            }
            // A bare attribute is no reference, but href="" is one and is reported as empty.
            if (hasValue)
                attribute(tag, name, decodeEntities(value));
        }
        i = i < n ? i + 1 : n;
        // What a page shows without scripts is followed in the browser test: its links
        // include the positions that the folder does not fill, hidden by the style.
        if (tag == u"script" || tag == u"style" || tag == u"noscript") {
            // The content of these elements is not markup and must not be searched for tags. The
            // search stops at "</", which readPage then meets as a closing tag.
            const qsizetype end = text.indexOf(QString("</") + tag, i, Qt::CaseInsensitive);
            const qsizetype stop = end < 0 ? n : end;
            if (tag == u"style")
                styleUrls(text.mid(i, stop - i));
            return stop;
        }
        return i;
    }

    void attribute(const QString &tag, const QString &name, const QString &value)
    {
        if (tag == u"script" && name == u"src") {
            // Empty when the script is not found; check has then reported it already.
            const QString script = check(value);
            if (!script.isEmpty())
                readScript(script);
        } else if (name == u"href" || name == u"src" || name == u"background") {
            check(value);
        } else if (name == u"style") {
            styleUrls(value);
        } else if (name == u"data-img") {
            pictureReference(value);
        } else if (name == u"data-cart") {
            if (value.contains(QStringLiteral("_000s/"), Qt::CaseInsensitive))
                ++m_walk.leftAlone;
            else
                check(value);
        } else if (name.startsWith(u"data-")) {
            // Must come after data-img and data-cart, which start with "data-" too but have rules
            // of their own.
            check(value);
        }
    }

    void pictureReference(const QString &value)
    {
        static const QRegularExpression form(QStringLiteral("^(img_|IMG_)[0-9]{3}\\."));
        // Stem, three digits and dot make eight characters, so nine is the least that leaves an
        // extension.
        if (!form.match(value).hasMatch() || value.size() < 9) {
            m_walk.broken.append({m_page, value, "not a picture reference of the album templates"});
            return;
        }
        const bool upperStem = value.startsWith(u"IMG_");
        const QString extension = value.mid(8);
        if (extension == (upperStem ? u"jpg" : u"JPG")) {
            ++m_walk.leftAlone;
            return;
        }
        check(value);
        // The first seven characters are the stem: "img_004.bmp" needs "img_004.htm" as well.
        check(value.left(7) + (upperStem ? ".HTM" : ".htm"));
    }

    // A list of web images, read once for all the pages that load it.
    void readScript(const QString &script)
    {
        // The key is the path that check resolved, so pages in different folders that load one
        // script count its images once.
        if (m_scriptsRead.contains(script))
            return;
        m_scriptsRead.insert(script);
        QFile file(m_root + u'/' + script);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = file.readAll();
        if (!text.startsWith("var IMMAGINI = {"))
            return;
        // The names in the list are relative to the script's folder, and failures are reported
        // under the script. Every way out from here on must restore m_page.
        const QString page = std::exchange(m_page, script);
        // Cuts away "var IMMAGINI = " and what follows the last brace, which leaves plain JSON.
        const qsizetype open = text.indexOf('{'), close = text.lastIndexOf('}');
        QJsonParseError error;
        const QJsonDocument list = QJsonDocument::fromJson(text.mid(open, close - open + 1), &error);
        if (list.isNull() || !list.isObject())
            broken(QString(), "not a list of images: " + error.errorString());
        const QJsonObject positions = list.object();
        for (auto it = positions.begin(); it != positions.end(); ++it) {
            const QJsonObject images = it.value().toObject();
            // A file without web images is there by its facts alone, its name first.
            const bool madeImages =
                images.contains(u"anteprima") || images.contains(u"schermo") || images.contains(u"originale");
            if (!madeImages && !images.value(u"nome").isString())
                broken(it.key(), "a position with neither web images nor the file's name");
            // The original size is an array of two numbers with no name before them, hence the 0;
            // videos and images have a name first and pass 1.
            if (madeImages && (!images.contains(u"anteprima") || !sizeGiven(images.value(u"originale").toArray(), 0)))
                broken(it.key(), "a position without its preview or its original size");
            if (images.contains(u"video")) {
                const QJsonArray video = images.value(u"video").toArray();
                if (!video.at(0).isString() || !sizeGiven(video, 1))
                    broken(it.key(), "video without its name and size");
                else
                    check(video.at(0).toString());
            }
            // A value that is not a string becomes an empty one, which check reports as an empty
            // reference.
            if (images.contains(u"audio"))
                check(images.value(u"audio").toString());
            for (const char *kind : {"anteprima", "schermo"}) {
                if (!images.contains(QLatin1String(kind)))
                    continue;
                const QJsonArray image = images.value(QLatin1String(kind)).toArray();
                if (!image.at(0).isString() || !sizeGiven(image, 1)) {
                    broken(it.key(), QString::fromLatin1(kind) + " without its name and size");
                    continue;
                }
                // Counted before the check, so an image whose file is missing is in the number
                // too.
                ++m_walk.webImages;
                check(image.at(0).toString());
            }
        }
        m_page = page;
    }

    static bool sizeGiven(const QJsonArray &a, qsizetype at)
    {
        // The array must end right after the two sizes: with at = 1 it has three items, name,
        // width and height. Anything that is not a whole number reads as 0 and fails.
        return a.size() == at + 2 && a.at(at).toInt() > 0 && a.at(at + 1).toInt() > 0;
    }

    void styleUrls(const QString &css)
    {
        // The first group is the quote, if there is one, and must come again at the end; the
        // second is the reference.
        static const QRegularExpression url(QStringLiteral("url\\(\\s*(['\"]?)([^'\")]*)\\1\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
        for (auto it = url.globalMatch(css); it.hasNext();)
            check(it.next().captured(2));
    }

    // The file a reference leads to, relative to the root; empty when it leads to none.
    QString check(const QString &reference)
    {
        static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
        const QString ref = reference.trimmed();
        if (ref.startsWith(u'#'))
            return QString();
        // A drive letter looks like a scheme too: "C:/foto/a.jpg" gives "c" and is reported.
        // References with a scheme are left out of the count below.
        if (const auto m = scheme.match(ref); m.hasMatch()) {
            const QString s = m.captured(1).toLower();
            if (s == u"http" || s == u"https" || s == u"mailto" || s == u"javascript" || s == u"data")
                return QString();
            broken(reference, "not a relative link");
            return QString();
        }
        ++m_walk.references;
        if (ref.isEmpty()) {
            broken(reference, "empty reference");
            return QString();
        }
        QString path = ref;
        // Cut before the percent escapes are decoded, so that "a%23b.jpg" keeps its "#" as part of
        // the name.
        const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[#?]")));
        if (cut >= 0)
            path.truncate(cut);
        if (path.startsWith(u'/')) {
            broken(reference, "absolute path");
            return QString();
        }
        path = QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));

        // Starts in the page's own folder: from "dir_0001/menu.htm", "../index.htm" first empties
        // the list and then leaves "index.htm".
        QStringList here = m_page.split(u'/');
        here.removeLast();
        const QStringList parts = path.split(u'/');
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const QString &part = parts[k];
            const bool last = k == parts.size() - 1;
            // An empty part inside a path, as in "a//b", changes nothing; at the end, as in "a/",
            // it goes on and is reported.
            if (part == u"." || (part.isEmpty() && !last))
                continue;
            if (part == u"..") {
                if (here.isEmpty()) {
                    broken(reference, "leads out of the site");
                    return QString();
                }
                here.removeLast();
                continue;
            }
            const QString folder = here.isEmpty() ? m_root : m_root + u'/' + here.join(u'/');
            // Looks the name up in the folder's listing instead of asking whether the file exists,
            // since a file system that ignores case would say yes to the wrong letters.
            if (part.isEmpty() || !names(folder).contains(part)) {
                broken(reference,
                       QString("no \"%1\" in %2").arg(part, here.isEmpty() ? "the site root" : here.join(u'/')));
                return QString();
            }
            here.append(part);
            const bool isFolder = QFileInfo(m_root + u'/' + here.join(u'/')).isDir();
            if (last && isFolder) {
                broken(reference, "is a folder");
                return QString();
            }
            if (!last && !isFolder) {
                broken(reference, QString("\"%1\" is not a folder").arg(part));
                return QString();
            }
        }
        m_targets.insert(here.join(u'/'));
        return here.join(u'/');
    }

    // The names in a folder as they are on disk, to compare letter for letter.
    const QSet<QString> &names(const QString &folder)
    {
        // Each folder is listed once, so the site must not change during the walk. The reference
        // given back may not outlast the next call, which can add to the hash.
        auto it = m_names.find(folder);
        if (it == m_names.end()) {
            const QStringList list =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            it = m_names.insert(folder, QSet<QString>(list.begin(), list.end()));
        }
        return *it;
    }

    void broken(const QString &reference, const QString &why) { m_walk.broken.append({m_page, reference, why}); }

    QString m_root;
    // The page being read, or the script while readScript goes through its list.
    QString m_page;
    SiteWalk m_walk;
    QSet<QString> m_targets;
    QSet<QString> m_scriptsRead;
    QHash<QString, QSet<QString>> m_names;
};

}  // namespace

QString SiteWalk::report() const
{
    QStringList lines;
    // The three texts are filled in by one call to arg, so a "%20" or "%2" in a reference is not
    // taken for a place to fill.
    for (const BrokenReference &b : broken)
        lines.append(QString("%1: \"%2\" %3").arg(b.page, b.reference, b.why));
    return lines.join(u'\n');
}

SiteWalk walkSite(const QString &root) { return Walker(root).run(); }

}  // namespace gal::test
