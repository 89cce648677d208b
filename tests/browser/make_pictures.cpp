// Writes the pictures that the browser test needs beyond its committed fixture:
//   gal_make_pictures photo WIDTH HEIGHT SEED FILE   a photograph's detail (JPEG, TIF, ...)
//   gal_make_pictures plain WIDTH HEIGHT FILE        a gradient, small and quick
//   gal_make_pictures metafile FILE                  a Windows metafile
//   gal_make_pictures tag FILE KEY=VALUE...           metadata written by exiv2 (tagged_pictures.h)
// The format follows the file's extension.

#include "tests/pictures.h"
#include "tests/tagged_pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    bool ok = false;
    if (a.size() == 5 && a[0] == u"photo")
        ok = gal::test::writePhoto(a[4], a[1].toInt(), a[2].toInt(), a[3].toInt());
    else if (a.size() == 4 && a[0] == u"plain")
        ok = gal::test::writePicture(a[3], {a[1].toInt(), a[2].toInt()});
    else if (a.size() == 2 && a[0] == u"metafile") {
        QFile file(a[1]);
        ok = file.open(QIODevice::WriteOnly) && file.write(gal::test::metafile()) > 0;
    } else if (a.size() >= 3 && a[0] == u"tag") {
        gal::test::Tags tags;
        for (const QString &pair : a.mid(2)) {
            const qsizetype eq = pair.indexOf(u'=');
            tags.emplace_back(pair.left(eq).toStdString(), pair.mid(eq + 1).toUtf8());
        }
        ok = gal::test::writeTags(a[1], tags);
    } else
        std::fputs("usage: gal_make_pictures photo WIDTH HEIGHT SEED FILE | plain WIDTH HEIGHT FILE | metafile FILE\n",
                   stderr);
    return ok ? 0 : 1;
}
