// Writes what the scan button lists for folder trees of several shapes, so that two
// versions of the program can be compared entry by entry (bench/compare_scan).
//
//   scan_listing --make DIR      makes the trees below DIR (an empty or missing folder)
//   scan_listing DIR OUT         scans every tree of DIR with "*", "jpg" and an empty
//                                extension box and writes the entries to OUT
//
// The tool builds against older versions too, which the comparison needs. An entry is
// written on one line, every UTF-16 unit outside printable ASCII (and the
// backslash) as \uXXXX, so that the files differ wherever two lists differ at all.

#include "app/frmalbum.h"
#include "bench/bench_platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const trees[] = {"flat", "deep", "wide", "bushy", "odd"};

bool makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "cannot make %s\n", path.constData());
        return false;
    }
    ::close(fd);
    return true;
}

bool makeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0755) == 0)
        return true;
    std::fprintf(stderr, "cannot make %s\n", path.constData());
    return false;
}

// A fixed sequence of numbers, the same on every machine.
struct Sequence {
    quint64 state = 0x2545F4914F6CDD1DULL;
    quint32 next(quint32 below)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33) % below;
    }
};

// Names of many kinds in one folder: letter case, the ASCII signs between the two
// alphabets, accents, scripts, characters beyond the 16-bit range, private-use and
// full-width forms, blanks, several dots; each with one of a few endings.
bool makeFlat(const QByteArray &dir, int count)
{
    static const QStringList pieces = {
        "a", "A",  "b",  "B",      "z",      "Z",      "foto",   "FOTO",       "Foto",       "_", "-",  " ",   "[",
        "^", "`",  "~",  "0",      "1",      "9",      "10",     "é",          "É",          "è", "ß",  "ñ",   "Ω",
        "ω", "中", "文", "\u00ff", "\uE000", "\uFF21", "\uFF41", "\U0001F600", "\U0001F4F7", ".", "..", "日本"};
    static const QStringList endings = {".jpg", ".JPG", ".Jpg",  ".gif",  ".bmp", ".tif",
                                        ".wmf", ".png", ".jpg ", ". jpg", "",     ".2005.jpg"};
    Sequence s;
    QSet<QString> made;
    while (made.size() < count) {
        QString name;
        const int parts = 1 + int(s.next(6));
        for (int p = 0; p < parts; ++p)
            name += pieces[int(s.next(quint32(pieces.size())))];
        name += endings[int(s.next(quint32(endings.size())))];
        if (name.startsWith(u'.') || made.contains(name) || name.toUtf8().size() > 250)
            continue;
        made.insert(name);
        if (!makeFile(dir + '/' + name.toUtf8()))
            return false;
    }
    return true;
}

bool makeTrees(const QByteArray &root)
{
    if (!makeFolder(root + "/flat") || !makeFlat(root + "/flat", 4000))
        return false;

    // Chains deeper than the scan goes, with files at every level.
    QByteArray deep = root + "/deep";
    if (!makeFolder(deep))
        return false;
    for (int chain = 0; chain < 3; ++chain) {
        QByteArray f = deep + "/Catena " + QByteArray::number(chain);
        for (int level = 0; level < 55; ++level) {
            if (!makeFolder(f) || !makeFile(f + "/a" + QByteArray::number(level) + ".jpg")
                || !makeFile(f + "/B" + QByteArray::number(level) + ".JPG") || !makeFile(f + "/c.gif"))
                return false;
            f += level % 2 ? "/Giù" : "/su";
        }
    }

    // One folder of many folders, in mixed case.
    const QByteArray wide = root + "/wide";
    if (!makeFolder(wide))
        return false;
    for (int d = 0; d < 1500; ++d) {
        const QByteArray f = wide + (d % 3 ? "/Album " : "/album_") + QByteArray::number(d * 7919 % 1500);
        if (!makeFolder(f) || !makeFile(f + "/uno.jpg") || !makeFile(f + "/Due.gif"))
            return false;
    }

    // Six folders in every folder, four levels down.
    QList<QByteArray> level{root + "/bushy"};
    if (!makeFolder(level.first()))
        return false;
    for (int depth = 0; depth < 5; ++depth) {
        QList<QByteArray> below;
        for (const QByteArray &f : level) {
            if (!makeFile(f + "/foto 1.jpg") || !makeFile(f + "/Foto 2.JPG") || !makeFile(f + "/foto_3.tif"))
                return false;
            if (depth == 4)
                continue;
            for (const char *name : {"ramo", "Ramo B", "ramo-c", "RAMO_D", "ramo.e", "ràmo"}) {
                below.append(f + '/' + name);
                if (!makeFolder(below.last()))
                    return false;
            }
        }
        level = below;
    }

    // What a folder of the real world holds besides its photos.
    const QByteArray odd = root + "/odd";
    if (!makeFolder(odd) || !makeFolder(odd + "/Sotto") || !makeFolder(odd + "/.nascosta")
        || !makeFolder(odd + "/con spazio ") || !makeFolder(odd + "/non utf8 \xff"))
        return false;
    const QList<QByteArray> files = {"a.jpg",
                                     "A.jpg",
                                     "a.JPG",
                                     "A.JPG",
                                     "b.jpg",
                                     "B.JPG",
                                     ".nascosto.jpg",
                                     "senza punto",
                                     "a.b.jpg",
                                     "Mare. jpg",
                                     "m.jpg  ",
                                     " spazio.jpg",
                                     "100%.jpg",
                                     "a#b.jpg",
                                     "c?d.jpg",
                                     "e&f.jpg",
                                     "<g>.jpg",
                                     "\"h\".jpg",
                                     "riga\nnuova.jpg",
                                     "tab\there.jpg",
                                     "back\\slash.jpg",
                                     "Caff\xc3\xa8.jpg",
                                     "Caffe\xcc\x80.jpg",
                                     "\xff\xfe.jpg",
                                     "lone\xc3.jpg",
                                     "\xef\xbb\xbf"
                                     "bom.jpg",
                                     "\xed\xa0\x80.jpg",
                                     "\xf0\x9f\x98\x80.jpg",
                                     "\xef\xbc\xa1.jpg",
                                     QByteArray(240, 'x') + ".jpg",
                                     "Sotto/dentro.jpg",
                                     ".nascosta/x.jpg",
                                     "con spazio /y.jpg",
                                     "non utf8 \xff/z\xfe.jpg"};
    for (const QByteArray &f : files)
        if (!makeFile(odd + '/' + f))
            return false;
    if (::symlink((odd + "/a.jpg").constData(), (odd + "/link.jpg").constData()) != 0
        || ::symlink((odd + "/Sotto").constData(), (odd + "/link cartella").constData()) != 0
        || ::symlink("/non/esiste.jpg", (odd + "/rotto.jpg").constData()) != 0
        || ::symlink(odd.constData(), (odd + "/Sotto/giro").constData()) != 0
        || ::mkfifo((odd + "/pipe.jpg").constData(), 0644) != 0) {
        std::fprintf(stderr, "cannot make the links of %s\n", odd.constData());
        return false;
    }
    return true;
}

QByteArray escaped(const QString &entry)
{
    QByteArray out;
    out.reserve(entry.size());
    for (const QChar c : entry) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'\\')
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--make") {
        QDir().mkpath(args[2]);
        if (!QDir(args[2]).isEmpty()) {
            std::fprintf(stderr, "%s is not empty\n", qPrintable(args[2]));
            return 1;
        }
        return makeTrees(QFile::encodeName(QDir(args[2]).absolutePath())) ? 0 : 1;
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: scan_listing --make DIR | scan_listing DIR OUT\n");
        return 2;
    }

    gal::bench::BenchPlatform bench(gal::bench::Shown::StandIns);
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();

    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    const QString root = QDir(args[1]).absolutePath();
    // The window's controls as the commands see them, in this version and in older ones,
    // where the window was its own control interface.
    auto &form = [&window]() -> auto &
    {
        if constexpr (requires { window.controls(); })
            return window.controls();
        else
            return window;
    }
    ();
    int entries = 0;
    for (const char *tree : trees) {
        for (const char *extension : {"*", "jpg", ""}) {
            form.listClear();
            form.setText(gal::TextBox::txtPATH_RICERCA, root + u'/' + QString::fromLatin1(tree));
            form.setText(gal::TextBox::txtESTENSIONE, QString::fromLatin1(extension));
            window.cmdCONFERMA_Click();
            QCoreApplication::processEvents();
            const QStringList list = form.listEntries();
            out.write("== " + QByteArray(tree) + " \"" + extension + "\": " + QByteArray::number(list.size())
                      + " entries, counter " + form.text(gal::TextBox::txtNUM_FILE).toUtf8() + '\n');
            for (QString entry : list)
                out.write(escaped(entry.replace(root, QStringLiteral("$ROOT"))) + '\n');
            entries += int(list.size());
        }
    }
    std::printf("%d entries\n", entries);
    return 0;
}
