// Times a build of 2,000 files of 200 KB through the real window, with the real event
// processing and the real file system, against `cp -r` of the same files in the same run.
// Prints the figures of every round, how the build's time splits into its file copies
// alone and the rest, and, on its last line, the ratio of the medians.
//
//   bench_build [--files N] [--size BYTES] [--rounds R] [--workers W] [--writers T]
#include "app/frmalbum.h"
#include "bench/bench_platform.h"
#include "generation/copy_pipeline.h"
#include "generation/site_writer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int fileCount = 2000;
int fileSize = 200 * 1024;
int rounds = 5;
int workers = gal::CopyPipeline::buildWorkers();
int writers = gal::SiteWriter::buildThreads();

void parse(const QStringList &args)
{
    for (int i = 1; i < args.size(); i += 2) {
        bool ok = i + 1 < args.size();
        const int value = ok ? args[i + 1].toInt(&ok) : 0;
        int *target = args[i] == u"--files" ? &fileCount
            : args[i] == u"--size"          ? &fileSize
            : args[i] == u"--rounds"        ? &rounds
            : args[i] == u"--workers"       ? &workers
            : args[i] == u"--writers"       ? &writers
                                            : nullptr;
        if (!target || !ok || value < (target == &writers ? 0 : 1)) {
            std::fprintf(stderr,
                         "usage: bench_build [--files N] [--size BYTES] [--rounds R] [--workers W] [--writers T]\n");
            std::exit(2);
        }
        *target = value;
    }
}

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A program folder with what a build reads: the templates, the images and the picture
// pages of positions 1 to 9 in both cases.
void writeProgramFolder(const QString &dir)
{
    write(dir + "/MENU.HTM",
          "<HTML><title>MENU IMMAGINI - PAG.1</title>\r\n<a href=\"../DIR_000P/MENU.HTM\">&lt;</a>\r\n"
          "<a href=\"../DIR_000S/MENU.HTM\">&gt;</a>\r\n<img src=\"IMG_001.JPG\">\r\n</HTML>\r\n");
    write(dir + "/menu.htm",
          "<HTML><title>menu immagini - pag.1</title>\r\n<a href=\"../dir_000p/menu.htm\">&lt;</a>\r\n"
          "<a href=\"../dir_000s/menu.htm\">&gt;</a>\r\n<img src=\"img_001.jpg\">\r\n</HTML>\r\n");
    write(dir + "/INTESTAZ.HTM", "<HTML><body background=\"sfondo_1.gif\">\r\n<div align=\"center\"><center>\r\n");
    write(dir + "/PIEDE.HTM", "</body>\r\n</HTML>\r\n");
    for (const QString &image :
         QStringList{"pulsante.jpg", "sfondo_1.gif", "sfondo_2.gif", "puls_sx3.jpg", "puls_su3.jpg", "puls_dx3.jpg"})
        write(dir + u'/' + image, QByteArray(4096, 'i'));
    for (int p = 1; p <= 9; ++p) {
        const QByteArray n = QByteArray::number(p).rightJustified(3, '0');
        write(dir + "/galventorium_default/dir_0001/img_" + QString::fromLatin1(n) + ".htm",
              "<HTML><body>\r\n<img src=\"img_" + n
                  + ".jpg\">\r\n<a href=\"../dir_000s/menu.htm\">&gt;</a>\r\n</body></HTML>\r\n");
        write(dir + "/GALVENTORIUM_DEFAULT/DIR_0001/IMG_" + QString::fromLatin1(n) + ".HTM",
              "<HTML><body>\r\n<img src=\"IMG_" + n
                  + ".JPG\">\r\n<a href=\"../DIR_000S/MENU.HTM\">&gt;</a>\r\n</body></HTML>\r\n");
    }
}

// The build's own copies of the files, one after the other, into album folders of nine:
// what the build costs at least, beside the pages and menus it writes meanwhile.
double copiesAlone(gal::FileSystem &fs, const QStringList &files, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    QString folder;
    for (int i = 0; i < files.size(); ++i) {
        if (i % 9 == 0) {
            folder = out + QStringLiteral("/dir_%1").arg(i / 9 + 1, 4, 10, QChar(u'0'));
            fs.makeDir(folder);
        }
        if (fs.copyFile(files[i], folder + QStringLiteral("/img_%1.jpg").arg(i % 9 + 1, 3, 10, QChar(u'0')))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(files[i]));
            std::exit(1);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// Counts the repaints of the progress bar, which changes with every file done.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString spread(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.first(), 0, 'f', 3)
        .arg(median(values), 0, 'f', 3)
        .arg(values.last(), 0, 'f', 3);
}

// The machine's load averages over 1, 5 and 15 minutes, and its cores.
QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const QList<QByteArray> parts = text.split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2])
            + QStringLiteral(" on %1 cores").arg(QThread::idealThreadCount())
                             : QStringLiteral("unknown");
}

// CPU seconds: this process's and its children's, user and system, and the time the
// machine's virtual processors waited for the host (steal, from /proc/stat). A round that
// is slow while the host takes its processors away says so beside its figures.
struct Cpu {
    double self = 0, children = 0, steal = 0;

    static Cpu now()
    {
        Cpu c;
        const auto seconds = [](const rusage &u) {
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        rusage u{};
        if (::getrusage(RUSAGE_SELF, &u) == 0)
            c.self = seconds(u);
        if (::getrusage(RUSAGE_CHILDREN, &u) == 0)
            c.children = seconds(u);
        QFile f(QStringLiteral("/proc/stat"));
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() > 8 && fields[0] == "cpu")
                c.steal = fields[8].toDouble() / double(::sysconf(_SC_CLK_TCK));
        }
        return c;
    }
    Cpu operator-(const Cpu &o) const { return {self - o.self, children - o.children, steal - o.steal}; }
};

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    parse(app.arguments());
    gal::CopyPipeline::setBuildWorkers(workers);
    gal::SiteWriter::setBuildThreads(writers);
    std::printf("files: %d of %d bytes, %d rounds, %d copy workers, %d writer threads\n", fileCount, fileSize, rounds,
                gal::CopyPipeline::buildWorkers(), gal::SiteWriter::buildThreads());

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString source = work.path() + "/foto";
    QString program = QStringLiteral(GAL_PROGRAM_DIR);
    if (!QFileInfo::exists(program + "/MENU.HTM") || !QFileInfo::exists(program + "/GALVENTORIUM_DEFAULT")) {
        program = work.path() + "/programma";
        writeProgramFolder(program);
    }
    std::printf("program folder: %s\n", qPrintable(program));

    QStringList files;
    QByteArray data(fileSize, '\0');
    for (int i = 0; i < fileCount; ++i) {
        for (qsizetype k = 0; k + 4 <= data.size(); k += 4)
            *reinterpret_cast<quint32 *>(data.data() + k) = QRandomGenerator::global()->generate();
        const QString path = source + QStringLiteral("/foto_%1.jpg").arg(i + 1, 4, 10, QChar(u'0'));
        write(path, data);
        files.append(path);
    }

    gal::bench::BenchPlatform bench(gal::bench::Shown::Real, program);
    bench.messages.defaultAnswer = false;  // no page replaced, no viewer
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QApplication::processEvents();
    PaintCounter counter;
    if (QWidget *bar = window.findChild<QWidget *>(QStringLiteral("progressBar")))
        bar->installEventFilter(&counter);

    // One build into a folder of its own; the seconds it took and the repaints of the bar.
    auto build = [&](const QString &out) {
        QDir().mkpath(out);
        window.controls().listReplace(files);
        window.controls().setText(gal::TextBox::txtNUM_FILE, QString::number(files.size()));
        // More than 9999 folders of the window's size are refused: as many a folder as fit.
        if (files.size() > 9999 * 9)
            window.controls().setText(gal::TextBox::txtMAX_N_FILES, QString::number((files.size() + 9998) / 9999));
        window.controls().setText(gal::TextBox::txtNOME_FILE_HTM, out + "/index.htm");
        window.controls().setEnabled(gal::Button::Command1, true);
        bench.messages.clear();
        counter.paints = 0;
        // Each timed step starts with what the one before wrote on the disk, so that none of
        // them waits for the writing back of another's files.
        ::sync();
        QElapsedTimer timer;
        const Cpu before = Cpu::now();
        timer.start();
        window.Command1_Click();
        const double seconds = timer.nsecsElapsed() / 1e9;
        return std::tuple{seconds, counter.paints, Cpu::now() - before};
    };

    std::printf("load before: %s\n", qPrintable(load()));
    QList<double> buildTimes, hiddenTimes, copyTimes, aloneTimes, ratios, rebuildTimes, rebuildOneTimes;
    for (int round = 1; round <= rounds; ++round) {
        const QString out = work.path() + QStringLiteral("/sito_%1").arg(round);
        const QString copy = work.path() + QStringLiteral("/copia_%1").arg(round);
        const auto [seconds, paints, buildCpu] = build(out);

        ::sync();
        QElapsedTimer timer;
        const Cpu before = Cpu::now();
        timer.start();
        const int rc = QProcess::execute("cp", {"-r", source, copy});
        const double cp = timer.nsecsElapsed() / 1e9;
        const Cpu cpCpu = Cpu::now() - before;
        if (rc != 0)
            return 1;

        const int copies = int(QDir(out + "/dir_0001").entryList({"img_*.jpg"}, QDir::Files).size());
        std::printf("round %d: build %.3f s, cp -r %.3f s, %lld messages, %d copies in dir_0001, "
                    "progress bar painted %d times (%.0f a second)\n",
                    round, seconds, cp, static_cast<long long>(bench.messages.texts().size()), copies, paints,
                    paints / seconds);
        std::printf("         CPU: build %.2f s, cp -r %.2f s; the host took %.2f s of the processors during "
                    "the build (%.0f %% of them), %.2f s during cp -r (%.0f %%)\n",
                    buildCpu.self, cpCpu.children, buildCpu.steal,
                    100 * buildCpu.steal / (seconds * QThread::idealThreadCount()), cpCpu.steal,
                    100 * cpCpu.steal / (cp * QThread::idealThreadCount()));
        buildTimes.append(seconds);
        copyTimes.append(cp);
        ratios.append(seconds / cp);
        // Over the site just made: with nothing changed, then with one file changed.
        bench.messages.defaultAnswer = true;
        rebuildTimes.append(std::get<0>(build(out)));
        write(files[files.size() / 2], QByteArray(fileSize, 'x'));
        rebuildOneTimes.append(std::get<0>(build(out)));
        bench.messages.defaultAnswer = false;
        std::printf("         rebuild with nothing changed %.3f s, with one file changed %.3f s\n", rebuildTimes.last(),
                    rebuildOneTimes.last());
        QDir(out).removeRecursively();
        QDir(copy).removeRecursively();
    }
    // Rounds of their own, so that their writing does not weigh on the builds above.
    for (int round = 1; round <= rounds; ++round) {
        const QString alone = work.path() + QStringLiteral("/copie_%1").arg(round);
        QDir().mkpath(alone);
        ::sync();
        aloneTimes.append(copiesAlone(bench.fs, files, alone));
        QDir(alone).removeRecursively();
    }
    // The window shows the progress when the figures tell it they changed; without that the
    // figures are kept but never shown, which tells what showing them costs.
    bench.progress.setListener(nullptr);
    for (int round = 1; round <= rounds; ++round) {
        const QString out = work.path() + QStringLiteral("/ombra_%1").arg(round);
        hiddenTimes.append(std::get<0>(build(out)));
        QDir(out).removeRecursively();
    }
    const double b = median(buildTimes), c = median(copyTimes), a = median(aloneTimes);
    std::printf("median build %.3f s: its copies alone %.3f s, the rest not hidden behind them %.3f s\n", b, a, b - a);
    std::printf("median build with the progress not shown %.3f s\n", median(hiddenTimes));
    std::printf("median cp -r %.3f s\n", c);
    std::printf("min / median / max: build %s s, cp -r %s s, ratio of each round %s\n", qPrintable(spread(buildTimes)),
                qPrintable(spread(copyTimes)), qPrintable(spread(ratios)));
    std::printf("min / median / max: rebuild with nothing changed %s s, with one file changed %s s\n",
                qPrintable(spread(rebuildTimes)), qPrintable(spread(rebuildOneTimes)));
    std::printf("load after: %s\n", qPrintable(load()));
    std::printf("ratio: %.2f\n", b / c);
    return 0;
}
