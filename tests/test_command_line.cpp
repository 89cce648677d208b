// The build from the command line against the window's: from the same folder at the same
// path, `galventorium --build` must leave every file byte for byte as the window leaves
// it, tell the window's messages in the window's order on standard error, and end with
// the exit code its help documents.
#include "tests/pictures.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QDirIterator>

#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <functional>

namespace gal::test {
namespace {

const QString program = QStringLiteral(GAL_PROGRAM_DIR "/galventorium");

struct Row {
    const char *name;
    std::function<void(const QString &root)> prepare;  // the folder's files before the build
    QStringList extensions;  // --extension, in order; none: the window's "*"
    QString max;
    QString perRow;
    bool upper = false;
    bool noBackground = false;
    bool noTitle = false;
    bool overwrite = false;
    int exitCode = 0;
    QString output = QStringLiteral("sito/index.htm");  // below the root

    // The settings a row changes from the window's start.
    Row &scans(QStringList e)
    {
        extensions = std::move(e);
        return *this;
    }
    Row &perFolder(QString m)
    {
        max = std::move(m);
        return *this;
    }
    Row &cells(QString n)
    {
        perRow = std::move(n);
        return *this;
    }
    Row &inUpperCase()
    {
        upper = true;
        return *this;
    }
    Row &withoutBackground()
    {
        noBackground = true;
        return *this;
    }
    Row &withoutTitle()
    {
        noTitle = true;
        return *this;
    }
    Row &replacing()
    {
        overwrite = true;
        return *this;
    }
    Row &page(QString o)
    {
        output = std::move(o);
        return *this;
    }
    Row &ends(int code)
    {
        exitCode = code;
        return *this;
    }
};

void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

Row row(const char *name, std::function<void(const QString &)> prepare)
{
    Row r;
    r.name = name;
    r.prepare = std::move(prepare);
    return r;
}

// The output folder is one the user has made; a build never makes it.
void pictures(const QString &root)
{
    QDir().mkpath(root + "/sito");
    ASSERT_TRUE(writePicture(root + "/in/Mare/alba.jpg", {80, 60}));
    ASSERT_TRUE(writePicture(root + "/in/Mare/onde.JPG", {60, 80}));
    ASSERT_TRUE(writePicture(root + "/in/Mare/Scogli.gif", {40, 40}));
    ASSERT_TRUE(writePicture(root + "/in/Monti/neve.jpg", {64, 48}));
    ASSERT_TRUE(writePicture(root + "/in/Monti/vetta.bmp", {32, 24}));
    writeFile(root + "/in/Monti/note.txt", "non in elenco");
}

void withSounds(const QString &root)
{
    pictures(root);
    writeFile(root + "/in/Mare/gabbiani.mp3", "ID3 suono");
    writeFile(root + "/in/Monti/vento.MP3", "ID3 vento");
    writeFile(root + "/in/Monti/salita.avi", "RIFF film");
}

// More files than the page takes on one row each: the cells per row follow the screen.
void manyFiles(const QString &root)
{
    QDir().mkpath(root + "/sito");
    for (int i = 1; i <= 60; ++i)
        writeFile(root + QStringLiteral("/in/Tante/f%1.jpg").arg(i, 2, 10, QChar(u'0')),
                  "foto " + QByteArray::number(i));
}

void withOldPage(const QString &root)
{
    pictures(root);
    writeFile(root + "/sito/index.htm", "<HTML>la pagina di prima</HTML>");
}

// A listed file that lies where its own copy goes: its copy is refused, the rest is built.
void copyOntoItself(const QString &root)
{
    ASSERT_TRUE(writePicture(root + "/in/dir_0001/img_001.jpg", {50, 50}));
    ASSERT_TRUE(writePicture(root + "/in/dir_0001/zeta.jpg", {40, 30}));
}

const Row rows[] = {
    row("lower_case_defaults", pictures),
    row("upper_case_one_per_folder", pictures).perFolder("1").inUpperCase(),
    row("four_per_folder_without_background_and_title", pictures).perFolder("4").withoutBackground().withoutTitle(),
    row("upper_case_without_background", pictures).inUpperCase().withoutBackground(),
    row("without_title", pictures).withoutTitle(),
    row("three_cells_per_row", pictures).perFolder("9").cells("3"),
    row("cells_per_row_by_the_window_rule", manyFiles).perFolder("4"),
    row("two_extensions_with_sounds", withSounds).scans({"jpg", "mp3"}).perFolder("4"),
    row("films_and_sounds_upper_case", withSounds).scans({"mp3", "avi", "*"}).perFolder("2").inUpperCase(),
    row("existing_page_left_alone", withOldPage).ends(3),
    row("existing_page_replaced", withOldPage).replacing(),
    row("failed_copy", copyOntoItself).page("in/index.htm").ends(1),
    row("no_files", pictures).scans({"xyz"}).ends(2),
    row("too_many_per_folder", pictures).perFolder("1000").ends(2),
    row("extension_with_a_dot", pictures).scans({".jpg"}).ends(2),
    row("missing_output_folder", copyOntoItself).ends(2),
};

// Every folder and file below root, with the bytes of each file.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(root).relativeFilePath(info.filePath());
        all[name] = info.isDir() ? QByteArray("<cartella>") : readFile(info.filePath());
        // The site's record holds the times the files were written: both faces must record
        // the same files of the same sizes.
        if (info.fileName() == ".galventorium-sito") {
            QList<QByteArray> lines = all[name].split('\n');
            for (QByteArray &line : lines) {
                QList<QByteArray> fields = line.split(' ');
                if (fields.size() >= 4)
                    fields.removeAt(2);
                line = fields.join(' ');
            }
            std::sort(lines.begin(), lines.end());
            all[name] = lines.join('\n');
        }
    }
    return all;
}

// A message as the terminal writes it: its carriage returns as line breaks, a question
// with its answer after it.
QString asWritten(const FakeMessages::Shown &shown, bool answer)
{
    QString text = shown.text;
    if (shown.kind == FakeMessages::YesNo) {
        if (!text.endsWith(u' '))
            text += u' ';
        text += answer ? u'S' : u'N';
    }
    text.replace("\r\n", "\n");
    text.replace(u'\r', u'\n');
    return text + u'\n';
}

bool isExistingPageQuestion(const QString &text) { return text.endsWith("  gia' esistente, continuo (S/N)"); }

struct Outcome {
    QMap<QString, QByteArray> files;
    QString messages;
    int exitCode = -1;
};

Outcome buildInWindow(const Row &row, const QString &root, const QString &home)
{
    WindowFixture f(1024, GAL_PROGRAM_DIR);
    f.fakes.fs.homeDir = home;
    f.fakes.messages.defaultAnswer = false;  // the offer to view the page
    f.type("txtPATH_RICERCA", root + "/in/");
    for (const QString &extension : row.extensions.isEmpty() ? QStringList{"*"} : row.extensions) {
        f.type("txtESTENSIONE", extension);
        f.click("cmdCONFERMA");
    }
    if (!row.max.isEmpty())
        f.type("txtMAX_N_FILES", row.max);
    if (!row.perRow.isEmpty())
        f.type("txtMAX_PER_RIGA", row.perRow);
    f.type("txtNOME_FILE_HTM", root + "/" + row.output);
    f.click(row.upper ? "Option1" : "Option2");
    if (row.noBackground)
        f.click("Check1");
    if (row.noTitle)
        f.click("Check2");
    if (QFileInfo::exists(root + "/" + row.output))
        f.fakes.messages.answers.enqueue(row.overwrite);
    f.click("Command1");

    Outcome out;
    for (const FakeMessages::Shown &shown : std::as_const(f.fakes.messages.shown))
        if (shown.kind != FakeMessages::Beep)
            out.messages += asWritten(shown, isExistingPageQuestion(shown.text) && row.overwrite);
    out.files = snapshot(root);
    return out;
}

Outcome buildOnCommandLine(const Row &row, const QString &root, const QString &home)
{
    QStringList arguments{"--build", "--input", root + "/in/", "--output", root + "/" + row.output};
    for (const QString &extension : row.extensions)
        arguments << "--extension" << extension;
    if (!row.max.isEmpty())
        arguments << "--max" << row.max;
    if (!row.perRow.isEmpty())
        arguments << "--per-row" << row.perRow;
    const std::pair<bool, const char *> flags[] = {{row.upper, "--upper"},
                                                   {row.noBackground, "--no-background"},
                                                   {row.noTitle, "--no-title"},
                                                   {row.overwrite, "--overwrite"}};
    for (const auto &[on, flag] : flags)
        if (on)
            arguments << QString::fromUtf8(flag);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // A platform plugin that does not exist: a program that made a Gui application would
    // abort on it, one that stays on Qt Core never looks.
    env.insert("QT_QPA_PLATFORM", "nessuna");
    env.insert("HOME", home);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString();

    Outcome out;
    out.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The program's own lines (progress and summaries) are not the window's messages.
    QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    lines.removeLast();  // after the last line break
    for (const QString &line : std::as_const(lines))
        if (!line.startsWith("galventorium: "))
            out.messages += line + u'\n';
    out.files = snapshot(root);
    return out;
}

// The folders two sides differ in, for the failure message.
QString differences(const QMap<QString, QByteArray> &window, const QMap<QString, QByteArray> &commandLine)
{
    QStringList lines;
    QStringList names = window.keys() + commandLine.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString &name : std::as_const(names)) {
        if (!window.contains(name))
            lines << "only from the command line: " + name;
        else if (!commandLine.contains(name))
            lines << "only from the window: " + name;
        else if (window[name] != commandLine[name])
            lines << "different bytes: " + name;
    }
    return lines.join(u'\n');
}

class CommandLineBuild : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLineBuild, MakesTheWindowsSite)
{
    const Row &r = GetParam();
    QTemporaryDir pristine, work, homes;
    r.prepare(pristine.path());
    const QString root = work.path() + "/album";
    auto fresh = [&] {
        QDir(root).removeRecursively();
        ASSERT_EQ(QProcess::execute("cp", {"-a", pristine.path(), root}), 0);
    };

    fresh();
    const Outcome window = buildInWindow(r, root, homes.path() + "/window");
    fresh();
    const Outcome commandLine = buildOnCommandLine(r, root, homes.path() + "/command_line");

    EXPECT_EQ(commandLine.exitCode, r.exitCode);
    EXPECT_EQ(commandLine.messages, window.messages);
    EXPECT_TRUE(commandLine.files == window.files) << differences(window.files, commandLine.files);
    // The rows build what they say they build.
    const QString firstFolder = QFileInfo(r.output).path() + (r.upper ? "/DIR_0001" : "/dir_0001");
    EXPECT_EQ(commandLine.files.contains(firstFolder), r.exitCode <= 1) << firstFolder;
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineBuild, ::testing::ValuesIn(rows),
                         [](const auto &test) { return std::string(test.param.name); });

// Options that cannot make a build are refused before anything is read or written, with
// the reason on standard error; without --build the build's options are the window's
// mistake, refused as any other argument the window does not take.
TEST(CommandLineOptions, AreRefusedWithTheirReason)
{
    QTemporaryDir work;
    QDir().mkpath(work.path() + "/in");
    writeFile(work.path() + "/in/a.jpg", "foto");
    const QString in = work.path() + "/in", page = work.path() + "/index.htm";
    const struct {
        QStringList arguments;
        int exitCode;
        const char *says;
    } cases[] = {
        {{"--build", "--input", in}, 2, "galventorium: Con --build serve anche --output"},
        {{"--build", "--output", page}, 2, "galventorium: Con --build serve anche --input"},
        {{"--build", "--input", in, "--output", page, "--max", "tre"}, 2, "--max vuole un numero intero, non: tre"},
        {{"--build", "--input", in, "--output", page, "--per-row", "-1"}, 2, "--per-row vuole un numero intero"},
        {{"--build", "--input", in, "--input", in, "--output", page}, 2, "--input va data una volta sola"},
        {{"--build", "--input", in, "--output", page, "altro"}, 2, "Argomento non previsto: altro"},
        {{"--build", "--input", in, "--output", page, "--sovrascrivi"}, 2, "Opzione sconosciuta 'sovrascrivi'"},
        {{"--build", "--input", in, "--output", "  "}, 2, "--output non nomina una pagina"},
        {{"--input", in, "--output", page}, 1, "L'opzione --input vale solo con --build"},
        {{"--overwrite"}, 1, "L'opzione --overwrite vale solo con --build"},
    };
    for (const auto &c : cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", work.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");  // the window's start reads its arguments once it has a screen
        process.setProcessEnvironment(env);
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString said = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(u' ') << "\n" << said;
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said;
        EXPECT_TRUE(said.contains("galventorium --help")) << said;
        EXPECT_FALSE(QFileInfo::exists(page)) << c.arguments.join(u' ');
    }
}

}  // namespace
}  // namespace gal::test
