// Builds sites in a set of scenarios and writes everything they leave, so that two versions
// of the program can be compared file by file and message by message (bench/compare_build).
//
//   build_listing --make DIR          makes the program folder and every scenario's files
//                                     below DIR (an empty or missing folder)
//   build_listing --scenarios         prints the scenarios' names
//   build_listing DIR SCENARIO OUT    runs the scenario's builds over DIR (a copy of what
//                                     --make made) and writes to OUT the messages in order
//                                     and every file below DIR with its bytes' digest
//
// Each scenario's builds run in a process of their own, so that the comparison sees its
// exit code too. The tool builds against older versions, which the comparison needs.

#include "app/frmalbum.h"
#include "platform/site_record.h"
#include "tests/fakes/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using gal::FaultyFileSystem;

struct Fault {
    FaultyFileSystem::Op op;
    FaultyFileSystem::Side side;  // of a copy; Source for the operations on one path
    QString path;  // whole; "$" stands for the scenario's folder
    int number;
    int times;
};

struct Build {
    Build(QStringList e, bool u, int m) : entries(std::move(e)), upper(u), perFolder(m) {}
    QStringList entries;  // below the scenario's folder ("$/..."), blanks as they are
    bool upper = false;
    int perFolder = 9;
    QString page = QStringLiteral("$/sito/index.htm");
    QList<Fault> faults;
    QString count;  // the count box; the list's size when empty
    std::function<void(const QString &root)> before;  // runs before this build
};

struct Scenario {
    QByteArray name;
    QList<QPair<QString, QByteArray>> files;  // made by --make, below the scenario's folder
    QList<Build> builds;
};

QByteArray content(int i)
{
    return "foto " + QByteArray::number(i) + ' ' + QByteArray(i * 37 % 500, char('a' + i % 26));
}

QStringList numbered(const QString &folder, const QString &pattern, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(folder + pattern.arg(i, 2, 10, QChar(u'0')));
    return names;
}

QList<QPair<QString, QByteArray>> filesOf(const QStringList &names)
{
    QList<QPair<QString, QByteArray>> files;
    for (int i = 0; i < names.size(); ++i)
        files.append({names[i], content(i + 1)});
    return files;
}

QStringList rooted(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out.append(QStringLiteral("$/") + n);
    return out;
}

const QList<Scenario> &scenarios()
{
    static const QList<Scenario> all = [] {
        QList<Scenario> s;
        const QStringList twenty = numbered(QStringLiteral("Foto/"), QStringLiteral("Foto%1.JPG"), 20);
        for (const bool upper : {false, true})
            for (const int m : {1, 4, 9})
                s.append({QByteArray(upper ? "upper" : "lower") + "_m" + QByteArray::number(m),
                          filesOf(twenty),
                          {Build{rooted(twenty), upper, m}}});

        // Failed copies at the start, the middle and the end of folders and of the list,
        // once each (a copy is never made twice), and files gone since the scan.
        const QStringList mixed = {"Foto/a.bmp", "Foto/b.jpg", "Foto/c.gif", "Foto/d.mp3", "Foto/e.jpg",
                                   "Foto/f.jpg", "Foto/g.jpg", "Foto/h.JPG", "Foto/i.jpg", "Foto/j.jpg",
                                   "Foto/k.htm", "Foto/l.jpg", "Foto/m.jpg"};
        for (const bool upper : {false, true}) {
            Build b{rooted(mixed), upper, 4};
            for (const char *which : {"a.bmp", "d.mp3", "e.jpg", "h.JPG", "m.jpg"}) {
                // Under the name the file has at its copy, in the chosen case.
                const QString name = QString::fromLatin1(which);
                b.faults.append({FaultyFileSystem::Copy, FaultyFileSystem::Source,
                                 QStringLiteral("$/Foto/") + (upper ? name.toUpper() : name.toLower()), 57, 1});
            }
            s.append({upper ? "failed_copies_upper" : "failed_copies_lower", filesOf(mixed), {b}});
        }
        {
            Build b{rooted(mixed), false, 3};
            b.before = [](const QString &root) {
                for (const char *gone : {"/Foto/a.bmp", "/Foto/c.gif", "/Foto/g.jpg", "/Foto/m.jpg"})
                    QFile::remove(root + QString::fromLatin1(gone));
            };
            s.append({"files_gone", filesOf(mixed), {b}});
        }
        // Failures that belong to a copy's place, to a page, a menu and an image.
        {
            Build b{rooted(mixed), true, 4};
            const auto S = FaultyFileSystem::Source, D = FaultyFileSystem::Destination;
            b.faults = {{FaultyFileSystem::Copy, D, QStringLiteral("$/sito/DIR_0002/IMG_001.JPG"), 61, 1},
                        {FaultyFileSystem::Create, S, QStringLiteral("$/sito/DIR_0001/IMG_003.HTM"), 70, 1},
                        {FaultyFileSystem::Create, S, QStringLiteral("$/sito/DIR_0003/MENU.HTM"), 61, 1},
                        {FaultyFileSystem::Copy, D, QStringLiteral("$/sito/DIR_0002/PULS_SX3.JPG"), 57, 1},
                        {FaultyFileSystem::Write, S, QStringLiteral("$/sito/DIR_0002/IMG_002.HTM"), 61, 1}};
            s.append({"failed_places_and_pages", filesOf(mixed), {b}});
        }
        // Blank entries, blanks around names, a count box that says more than the list.
        {
            QStringList entries = rooted(mixed.mid(0, 6));
            entries.insert(0, QStringLiteral("   "));
            entries.insert(3, QString());
            entries.insert(5, QStringLiteral("  "));
            entries.append(QStringLiteral("  $/Foto/i.jpg  "));
            entries.append(QStringLiteral("$/Foto/j.jpg   "));
            Build b{entries, false, 2};
            b.count = QStringLiteral("40");
            s.append({"blanks_and_trimmed", filesOf(mixed), {b}});
        }
        // A listed file again later in the list, in another folder and in the same one.
        {
            const QStringList again = {"Foto/Uno.JPG", "Foto/Due.jpg",     "Foto/Uno.JPG", "Foto/Tre.gif",
                                       "Foto/Due.jpg", "Foto/Quattro.jpg", "Foto/Uno.JPG"};
            s.append({"listed_again",
                      filesOf({"Foto/Uno.JPG", "Foto/Due.jpg", "Foto/Tre.gif", "Foto/Quattro.jpg"}),
                      {Build{rooted(again), false, 2}, Build{rooted(again), true, 3}}});
        }
        // Odd names: signs that links percent-encode, markup, accents, blanks, no extension.
        {
            const QStringList odd = {"Strani/100%.jpg",        "Strani/a#b.JPG",
                                     "Strani/c?d.gif",         "Strani/e&f.jpg",
                                     "Strani/<g>.mp3",         "Strani/\"h\".jpg",
                                     "Strani/Caff\u00e8.JPG",  "Strani/\U0001F600.jpg",
                                     "Strani/senza punto",     "Strani/con spazio .jpg",
                                     "Strani/riga\nnuova.jpg", "Strani/pagina.htm",
                                     "Strani/x.JPG ",          "Strani/y.y.y"};
            for (const bool upper : {false, true})
                s.append({upper ? "odd_names_upper" : "odd_names_lower", filesOf(odd), {Build{rooted(odd), upper, 4}}});
        }
        // A rebuild over an earlier site: another folder size, another case, a failure on the
        // way, and files of the earlier site in the list.
        {
            const QStringList ten = numbered(QStringLiteral("Foto/"), QStringLiteral("F%1.jpg"), 10);
            Build second{rooted(ten), true, 3};
            second.faults = {
                {FaultyFileSystem::Copy, FaultyFileSystem::Source, QStringLiteral("$/Foto/F02.JPG"), 57, 1},
                {FaultyFileSystem::Copy, FaultyFileSystem::Source, QStringLiteral("$/Foto/F07.JPG"), 57, 1}};
            Build third{rooted(ten.mid(0, 5))
                            + QStringList{"$/sito/dir_0001/img_002.jpg", "$/sito/DIR_0002/IMG_001.JPG"},
                        false, 2};
            third.faults = {
                {FaultyFileSystem::Copy, FaultyFileSystem::Source, QStringLiteral("$/Foto/f03.jpg"), 53, 1}};
            s.append({"rebuild_over_a_site", filesOf(ten), {Build{rooted(ten), false, 4}, second, third}});
        }
        // Entries that name files the build itself makes, missing when it starts.
        {
            const QStringList six = numbered(QStringLiteral("Foto/"), QStringLiteral("P%1.jpg"), 6);
            s.append({"entries_the_build_makes",
                      filesOf(six),
                      {Build{rooted(six)
                                 + QStringList{"$/sito/dir_0001/img_001.jpg", "$/sito/dir_0002/img_001.htm",
                                               "$/sito/dir_0001/menu.htm"},
                             false, 3}}});
        }
        // The resource set: the page in the program folder (its resources copied onto
        // themselves), and a build into the photos' folder, where a listed file has a
        // resource's name.
        {
            const QStringList five = numbered(QStringLiteral("Foto/"), QStringLiteral("R%1.jpg"), 5);
            Build own{rooted(five), false, 2};
            own.page = QStringLiteral("$/programma/index.htm");
            Build beside{rooted(five) + QStringList{"$/Foto/pulsante.jpg", "$/Foto/sfondo_1.gif"}, false, 3};
            beside.page = QStringLiteral("$/Foto/index.htm");
            s.append({"resource_copies",
                      filesOf(five + QStringList{"Foto/pulsante.jpg", "Foto/sfondo_1.gif"}),
                      {own, beside}});
        }
        // Many files in many folders, for the read-ahead across folder boundaries.
        {
            const QStringList many = numbered(QStringLiteral("Molte/"), QStringLiteral("m%1.jpg"), 99);
            Build b{rooted(many), false, 4};
            for (const char *which : {"m08", "m09", "m40", "m99"})
                b.faults.append({FaultyFileSystem::Copy, FaultyFileSystem::Source,
                                 QStringLiteral("$/Molte/") + QString::fromLatin1(which) + QStringLiteral(".jpg"), 57,
                                 1});
            s.append({"many_folders", filesOf(many), {b}});
        }
        return s;
    }();
    return all;
}

bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + u'/' + info.fileName();
        if (info.isDir() ? !copyTree(info.filePath(), target) : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'\\')
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out;
}

// Every entry below root, in name order: folders, files with their size and digest, links
// with their target.
void listTree(const QString &root, const QString &dir, QByteArray &out)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir + u'/' + name;
        const QByteArray shown = escaped(path.mid(root.size()));
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            out += "L " + shown + " -> " + escaped(QFile::symLinkTarget(path)) + '\n';
        } else if (S_ISDIR(st.st_mode)) {
            out += "D " + shown + '\n';
            listTree(root, path, out);
        } else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray bytes = f.readAll();
            // The site's record holds each file's time of change, which no two runs share,
            // in the order of a hash: its lines are compared sorted, without the times.
            if (name == gal::SiteRecord::fileName()) {
                QByteArrayList lines = bytes.split('\n');
                for (QByteArray &line : lines) {
                    QByteArrayList fields = line.split(' ');
                    if (fields.size() >= 4 && (fields[0] == "f" || fields[0] == "w"))
                        fields[2] = "-";
                    line = fields.join(' ');
                }
                std::sort(lines.begin(), lines.end());
                bytes = lines.join('\n');
            }
            out += "F " + shown + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
                + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() + '\n';
        }
    }
}

int runScenario(const QString &root, const Scenario &scenario, const QString &outPath)
{
    QByteArray out = "== " + scenario.name + '\n';
    auto at = [&](QString text) { return text.replace(QStringLiteral("$"), root); };
    int number = 0;
    for (const Build &b : scenario.builds) {
        ++number;
        if (b.before)
            b.before(root);
        gal::FakePlatform fakes;
        fakes.fs.programDir = root + QStringLiteral("/programma");
        fakes.fs.homeDir = root + QStringLiteral("/casa");
        fakes.messages.defaultAnswer = true;
        for (const Fault &f : b.faults) {
            if (f.op == FaultyFileSystem::Copy || f.op == FaultyFileSystem::Rename)
                fakes.fs.fail(f.op, f.side, at(f.path), f.number, f.times);
            else
                fakes.fs.fail(f.op, at(f.path), f.number, f.times);
        }
        gal::Platform platform = fakes.platform();
        gal::SharedState state;
        gal::frmALBUM window(state, platform);
        auto &form = window.controls();
        QStringList entries;
        for (const QString &e : b.entries)
            entries.append(at(e));
        form.listReplace(entries);
        form.setText(gal::TextBox::txtNUM_FILE, b.count.isEmpty() ? QString::number(entries.size()) : b.count);
        form.setText(gal::TextBox::txtMAX_N_FILES, QString::number(b.perFolder));
        form.setText(gal::TextBox::txtNOME_FILE_HTM, at(b.page));
        if (auto *option =
                window.findChild<QAbstractButton *>(b.upper ? QStringLiteral("Option1") : QStringLiteral("Option2")))
            option->click();
        form.setEnabled(gal::Button::Command1, true);
        window.Command1_Click();
        out += "-- build " + QByteArray::number(number) + " messages\n";
        for (const gal::FakeMessages::Shown &shown : fakes.messages.shown) {
            static const char *const kinds[] = {"BEEP", "OK", "YESNO"};
            out += QByteArray(kinds[shown.kind]) + ' ' + escaped(QString(shown.text).replace(root, QStringLiteral("$")))
                + '\n';
        }
        out += "-- build " + QByteArray::number(number) + " files\n";
        listTree(root, root, out);
    }
    QFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == u"--scenarios") {
        for (const Scenario &s : scenarios())
            std::printf("%s\n", s.name.constData());
        return 0;
    }
    if (args.size() == 3 && args[1] == u"--make") {
        const QString dir = QDir(args[2]).absolutePath();
        QDir().mkpath(dir);
        if (!QDir(dir).isEmpty() || !copyTree(QStringLiteral(GAL_PROGRAM_DIR), dir + QStringLiteral("/programma"))) {
            std::fprintf(stderr, "%s is not empty, or the resource set cannot be copied\n", qPrintable(dir));
            return 1;
        }
        for (const Scenario &s : scenarios()) {
            const QString root = dir + QStringLiteral("/") + QString::fromLatin1(s.name);
            copyTree(dir + QStringLiteral("/programma"), root + QStringLiteral("/programma"));
            QDir().mkpath(root + QStringLiteral("/sito"));
            QDir().mkpath(root + QStringLiteral("/casa"));
            for (const auto &[name, bytes] : s.files) {
                const QString path = root + u'/' + name;
                QDir().mkpath(QFileInfo(path).path());
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                    return 1;
            }
        }
        return 0;
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: build_listing --make DIR | --scenarios | DIR SCENARIO OUT\n");
        return 2;
    }
    for (const Scenario &s : scenarios())
        if (args[2] == QString::fromLatin1(s.name))
            return runScenario(QDir(args[1]).absolutePath(), s, args[3]);
    std::fprintf(stderr, "no scenario %s\n", qPrintable(args[2]));
    return 2;
}
