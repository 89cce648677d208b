/*
 * Builds the names and relative links of an album site as plain strings, without touching the
 * disk. A number is padded to a fixed width, joined to its prefix and suffix, and the result put
 * in the chosen case; links are then composed from those same names, so a link and the file it
 * points to cannot drift apart. The template names and the two resource lists are fixed and take
 * no case. Nothing here checks ranges: callers must keep folder and position numbers within
 * maxFolder and maxPosition.
 */
#include "generation/album_naming.h"

#include "platform/text_rules.h"

namespace gal::naming {

namespace {
// Padding handles short numbers and right() cuts long ones: with width 3, 7 gives "007" but 1000
// gives "000". Numbers a thousand apart would therefore share a name, which is why the build
// refuses larger folders beforehand.
QString digits(int number, int width) { return QString::number(number).rightJustified(width, u'0').right(width); }
}  // namespace

QString fourDigits(int number) { return digits(number, folderDigits); }
QString threeDigits(int number) { return digits(number, positionDigits); }

QString albumFolder(int folder, bool upper) { return inCase(QStringLiteral("dir_") + fourDigits(folder), upper); }

// An entry ending in "htm" gives the same name as picturePage for that position;
// PageRun::writePicturePage compares the two so as not to write over the copy.
QString copyName(int position, const QString &extension, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + u'.' + extension, upper);
}

QString picturePage(int position, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + QStringLiteral(".htm"), upper);
}

QString menuPage(bool upper) { return inCase(QStringLiteral("menu.htm"), upper); }

QString previewImage(int position, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + QStringLiteral("_anteprima.jpg"), upper);
}

QString screenImage(int position, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + QStringLiteral("_schermo.jpg"), upper);
}

QString webVideo(int position, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + QStringLiteral("_web.mp4"), upper);
}

QString webAudio(int position, bool upper)
{
    return inCase(QStringLiteral("img_") + threeDigits(position) + QStringLiteral("_web.m4a"), upper);
}

QString imagesData(bool upper) { return inCase(QString::fromLatin1(imagesDataName), upper); }
QString siteData(bool upper) { return inCase(QStringLiteral("album.js"), upper); }

QString copyExtension(const QString &entry, bool upper)
{
    const QString name = trimBlanks(entry);
    // Characters, not UTF-16 units: a character beyond the first plane is two units, and
    // half of one would name the copy with a character of its own.
    qsizetype from = name.size();
    // No dot is looked for: "foto.jpeg" gives "peg". An entry shorter than three characters is
    // taken whole, and a blank one gives an empty extension.
    for (int characters = 0; characters < 3 && from > 0; ++characters) {
        --from;
        if (from > 0 && name.at(from).isLowSurrogate() && name.at(from - 1).isHighSurrogate())
            --from;
    }
    QString extension = inCase(name.mid(from), upper);
    for (QChar &c : extension)
        if (c == u'/' || c == QChar(0))
            c = u'_';
    return extension;
}

const QString menuTemplate = QStringLiteral("MENU.HTM");
const QString headerTemplate = QStringLiteral("INTESTAZ.HTM");
const QString headerTemplateBare = QStringLiteral("INTEST_2.HTM");
const QString footerTemplate = QStringLiteral("PIEDE.HTM");
const QString footerTemplateBare = QStringLiteral("PIEDE_2.HTM");

// Only the file name follows the chosen case; the folder part stays as written.
QString picturePageTemplate(int position, bool upper)
{
    return QStringLiteral("GALVENTORIUM_DEFAULT/dir_0001/") + picturePage(position, upper);
}

const QStringList &folderImages()
{
    static const QStringList names = {QStringLiteral("puls_sx3.jpg"), QStringLiteral("puls_su3.jpg"),
                                      QStringLiteral("puls_dx3.jpg"), QStringLiteral("sfondo_1.gif"),
                                      QStringLiteral("sfondo_2.gif")};
    return names;
}

// Built at the first call, because the list copies headerTemplate and its siblings, which must be
// initialised by then.
const QStringList &pageResources()
{
    static const QStringList names = {
        headerTemplate,
        headerTemplateBare,
        footerTemplate,
        footerTemplateBare,
        QStringLiteral("diaposit.jpg"),
        QStringLiteral("film-1a.jpg"),
        QStringLiteral("foto-1a.jpg"),
        QStringLiteral("htm-1a.jpg"),
        QStringLiteral("music-1a.jpg"),
        QStringLiteral("sfondo1g.jpg"),
        QStringLiteral("sfondo1p.jpg"),
        QStringLiteral("pulsante.jpg"),
        QStringLiteral("sfondo_1.gif"),
        QStringLiteral("sfondo_2.gif"),
    };
    return names;
}

QString cellBackground(bool upper) { return inCase(QStringLiteral("pulsante.jpg"), upper); }

// Relative to the page beside the album folders; from inside one, folderMenuLink first goes up a
// level.
QString cellTarget(int folder, bool upper) { return albumFolder(folder, upper) + u'/' + menuPage(upper); }

QString indexPage(bool upper) { return inCase(QStringLiteral("index.htm"), upper); }

QString indexLink(bool upper) { return QStringLiteral("../") + indexPage(upper); }

QString folderMenuLink(int folder, bool upper) { return QStringLiteral("../") + cellTarget(folder, upper); }

}  // namespace gal::naming
