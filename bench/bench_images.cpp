// The memory and the time of builds with pictures, through the real window:
//
//   bench_images memory [--pictures N] [--builds B]
//       N photos of 3000 x 2000 (234 by default) built B times (12) in one process, each
//       build with an empty cache of images, so that every one decodes them all; prints
//       the resident memory after each build and, last, its ratio to that after the first.
//   bench_images small [--pictures N]
//       a first build of N JPEGs of 64 x 48 (20,000 by default) against `cp -r` of them.
//   bench_images progressive [--pictures N] [--side S]
//       N progressive JPEGs of S x S pixels (15 of 15000 by default): the peak resident
//       memory of their build against the image maker's budget, then the time from a
//       request to end the program, made while they are decoded, to the build's return.
#include "app/frmalbum.h"
#include "platform/qt/qt_platform.h"
#include "tests/fakes/fakes.h"
#include "tests/pictures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class BenchFileSystem : public gal::RealFileSystem {
public:
    explicit BenchFileSystem(QString program) : m_program(std::move(program)) {}
    QString programFolder() const override { return m_program; }
    QString homeFolder() const override { return home; }
    QString home;

private:
    QString m_program;
};

// A figure of /proc/self/status, in MB.
double statusMb(const char *field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Resets the peak resident size that VmHWM tells.
void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

template <typename Make> bool makeAll(const QStringList &files, Make make)
{
    std::atomic<int> next = 0, failed = 0;
    std::vector<std::thread> makers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        makers.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++)
                if (!make(files[i], i))
                    ++failed;
        });
    for (std::thread &t : makers)
        t.join();
    return failed == 0;
}

int filesIn(const QString &folder, const QString &pattern)
{
    int n = 0;
    for (QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("XDG_CACHE_HOME");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    int pictures = mode == "small" ? 20000 : mode == "progressive" ? 15 : 234;
    int builds = 12, side = 15000;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        int *target = args[i] == u"--pictures" ? &pictures
            : args[i] == u"--builds"           ? &builds
            : args[i] == u"--side"             ? &side
                                               : nullptr;
        if (target)
            *target = args[i + 1].toInt();
    }
    if ((mode != "memory" && mode != "small" && mode != "progressive") || pictures < 1 || builds < 1 || side < 64) {
        std::fprintf(stderr, "usage: bench_images memory|small|progressive [--pictures N] [--builds B] [--side S]\n");
        return 2;
    }
    const QString program = QStringLiteral(GAL_PROGRAM_DIR);
    if (!QFileInfo::exists(program + "/menu.htm")) {
        std::fprintf(stderr, "no resource set in %s: build the program first\n", qPrintable(program));
        return 1;
    }
    QTemporaryDir work;
    const QString source = work.path() + "/foto";
    QStringList files;
    for (int i = 0; i < pictures; ++i)
        files.append(source + QStringLiteral("/foto_%1.jpg").arg(i + 1, 5, 10, QChar(u'0')));
    QElapsedTimer timer;
    timer.start();
    const bool made = makeAll(files, [&](const QString &path, int i) {
        if (mode == "memory")
            return gal::test::writePhoto(path, 3000, 2000, i + 1);
        if (mode == "small")
            return gal::test::writePicture(path, {64, 48});
        return gal::test::writePicture(path, {.width = side, .height = side, .progressive = true});
    });
    if (!made)
        return 1;
    std::printf("%d pictures made in %.1f s\n", pictures, timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);

    gal::FakeMessages messages;
    messages.defaultAnswer = false;
    gal::QtCursor cursor;
    gal::QtEvents events;
    gal::QtScreen screen;
    BenchFileSystem fs(program);
    gal::FakePickers pickers;
    gal::FakeViewer viewer;
    gal::ProgressModel progress;
    gal::Platform platform{messages, cursor, events, screen, fs, pickers, viewer, progress};
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QApplication::processEvents();
    const auto build = [&](const QString &out, const QString &home) {
        QDir().mkpath(out);
        fs.home = home;
        window.controls().listReplace(files);
        window.controls().setText(gal::TextBox::txtNUM_FILE, QString::number(files.size()));
        window.controls().setText(gal::TextBox::txtNOME_FILE_HTM, out + "/index.htm");
        window.controls().setEnabled(gal::Button::Command1, true);
        messages.clear();
        QElapsedTimer t;
        t.start();
        window.Command1_Click();
        return t.nsecsElapsed() / 1e9;
    };

    if (mode == "memory") {
        double first = 0, last = 0;
        for (int b = 1; b <= builds; ++b) {
            const QString out = work.path() + QStringLiteral("/sito_%1").arg(b);
            const double s = build(out, work.path() + QStringLiteral("/casa_%1").arg(b));
            last = statusMb("VmRSS:");
            if (b == 1)
                first = last;
            std::printf("build %d: %.2f s, %d previews, resident %.0f MB, peak %.0f MB\n", b, s,
                        filesIn(out, "*_anteprima.jpg"), last, statusMb("VmHWM:"));
            std::fflush(stdout);
            QDir(out).removeRecursively();
            QDir(work.path() + QStringLiteral("/casa_%1").arg(b)).removeRecursively();
        }
        std::printf("ratio: %.2f (resident after the last build to after the first)\n", last / first);
        return 0;
    }
    if (mode == "small") {
        const double b = build(work.path() + "/sito", work.path() + "/casa");
        timer.restart();
        if (QProcess::execute("cp", {"-r", source, work.path() + "/copia"}) != 0)
            return 1;
        const double c = timer.nsecsElapsed() / 1e9;
        std::printf("first build %.3f s (%d previews, %lld messages), cp -r %.3f s\n", b,
                    filesIn(work.path() + "/sito", "*_anteprima.jpg"), static_cast<long long>(messages.texts().size()),
                    c);
        std::printf("ratio: %.2f\n", b / c);
        return 0;
    }
    // Progressive: the peak, then the end during the decodes.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    const double budget = std::clamp(double(pages) * pageSize / 4, 256.0 * (1 << 20), 2.0 * (1 << 30)) / (1 << 20);
    resetPeak();
    const double before = statusMb("VmRSS:");
    const double s = build(work.path() + "/sito", work.path() + "/casa");
    std::printf("build %.2f s, %d previews; resident before %.0f MB, peak %.0f MB, budget of the decodes %.0f MB\n", s,
                filesIn(work.path() + "/sito", "*_anteprima.jpg"), before, statusMb("VmHWM:"), budget);
    // Again with an empty cache; the end is asked for once the first images are under way.
    QElapsedTimer sinceEnd;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress.view().line2.contains(QStringLiteral("anteprime")) && !sinceEnd.isValid()) {
            QThread::msleep(300);  // well inside a decode
            sinceEnd.start();
            window.close();
        }
    });
    poll.start(5);
    build(work.path() + "/sito_2", work.path() + "/casa_2");
    std::printf("ending during the decodes: the build returned %.3f s after the request\n",
                sinceEnd.isValid() ? sinceEnd.nsecsElapsed() / 1e9 : -1.0);
    return 0;
}
