/*
 * Writes a miniature program folder for the tests and reads back the pages made from it. The
 * template functions return page text with CR LF line ends, and writeProgramFolder() stores it in
 * upper-case and lower-case variants beside the headers, footers and images. On the checking side,
 * fileLines() cuts a written page into lines and linkIn() takes the link out of one of them.
 */
#include "tests/site_files.h"

#include <QUrl>

namespace gal::test {

namespace {
QByteArray crlf(const QByteArrayList &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}
}  // namespace

QByteArray picturePageTemplate(int position, bool upper)
{
    // Padded to three digits: position 7 refers to img_007.jpg.
    const QByteArray own = QByteArray::number(position).rightJustified(3, '0');
    if (upper)
        return crlf({"<HTML><body>", "<img src=\"IMG_" + own + ".JPG\">", "<a href=\"../DIR_000S/MENU.HTM\">avanti</a>",
                     "</body></HTML>"});
    return crlf({"<HTML><body>", "<img src=\"img_" + own + ".jpg\">", "<a href=\"../dir_000s/menu.htm\">avanti</a>",
                 "</body></HTML>"});
}

QByteArray menuTemplate(bool upper)
{
    QByteArrayList lines;
    if (upper)
        lines = {"<HTML><title>MENU IMMAGINI - PAG.1</title>", "<a href=\"../DIR_000P/MENU.HTM\">indietro</a>",
                 "<a href=\"../DIR_000S/MENU.HTM\">avanti</a>"};
    else
        lines = {"<HTML><title>menu immagini - pag.1</title>", "<a href=\"../dir_000p/menu.htm\">indietro</a>",
                 "<a href=\"../dir_000s/menu.htm\">avanti</a>"};
    // The positions stay at one digit, which is why a fixed "00" in front is enough.
    for (int x = 1; x <= 9; ++x) {
        const QByteArray n = "00" + QByteArray::number(x);
        lines.append(upper ? "<a href=\"IMG_" + n + ".HTM\"><img src=\"IMG_" + n + ".JPG\"></a>"
                           : "<a href=\"img_" + n + ".htm\"><img src=\"img_" + n + ".jpg\"></a>");
    }
    lines.append("</HTML>");
    return crlf(lines);
}

void writeProgramFolder(const QString &folder)
{
    // These two names differ only in case, so both files exist only on a case-sensitive file
    // system; elsewhere the second write replaces the first.
    writeFile(folder + "/MENU.HTM", menuTemplate(true));
    writeFile(folder + "/menu.htm", menuTemplate(false));
    writeFile(folder + "/INTESTAZ.HTM",
              crlf({"<head><title>Album</title></head>", "<body background=\"sfondo_1.gif\">",
                    "<marquee>Il mio album</marquee>", "<div align=\"center\"><center>"}));
    writeFile(folder + "/INTEST_2.HTM",
              crlf({"<head><title>Album semplice</title></head>", "<body>", "<div align=\"center\"><center>"}));
    writeFile(folder + "/PIEDE.HTM", crlf({"</body>", "</HTML>"}));
    writeFile(folder + "/PIEDE_2.HTM", crlf({"<p>fine</p>", "</body>", "</HTML>"}));
    const QStringList images = {"pulsante.jpg", "sfondo_1.gif", "sfondo_2.gif", "diaposit.jpg", "film-1a.jpg",
                                "foto-1a.jpg",  "htm-1a.jpg",   "music-1a.jpg", "sfondo1g.jpg", "sfondo1p.jpg",
                                "puls_sx3.jpg", "puls_su3.jpg", "puls_dx3.jpg"};
    // Each image holds its own name as text, so a test can tell from a copy's content which file
    // it came from.
    for (const QString &image : images)
        writeFile(folder + u'/' + image, "image " + image.toUtf8());
    for (int p = 1; p <= 9; ++p) {
        const QString n = QString::number(p).rightJustified(3, u'0');
        writeFile(folder + "/galventorium_default/dir_0001/img_" + n + ".htm", picturePageTemplate(p, false));
        writeFile(folder + "/GALVENTORIUM_DEFAULT/DIR_0001/IMG_" + n + ".HTM", picturePageTemplate(p, true));
    }
}

QByteArrayList fileLines(const QString &path)
{
    QByteArray data = readFile(path);
    QByteArrayList lines;
    qsizetype from = 0;
    for (qsizetype at = data.indexOf("\r\n"); at >= 0; at = data.indexOf("\r\n", from)) {
        lines.append(data.mid(from, at - from));
        from = at + 2;
    }
    // Bytes after the last CR LF become a marked line: "a\r\nb" gives "a" and "<no CRLF>b". An
    // empty file gives no lines at all.
    if (from < data.size())
        lines.append("<no CRLF>" + data.mid(from));
    return lines;
}

QString linkIn(const QByteArray &line)
{
    // The order of the names decides, not the position in the line: a menu line with both a link
    // and an image yields the link, img_001.htm rather than img_001.jpg.
    for (const char *attr : {"href=\"", "HREF=\"", "src=\"", "SRC=\""}) {
        const qsizetype at = line.indexOf(attr);
        if (at < 0)
            continue;
        const qsizetype start = at + qsizetype(qstrlen(attr));
        const qsizetype end = line.indexOf('"', start);
        return QUrl::fromPercentEncoding(line.mid(start, end - start));
    }
    return QString();
}

}  // namespace gal::test
