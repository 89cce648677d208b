// Times the scan button of the real window on a tree of 100,000 empty files in 1,000
// folders against `find DIR -type f` on the same tree, and prints the ratio of the
// medians on its last line.

#include "fakes/fakes.h"
#include "frmalbum.h"
#include "qt/qt_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int folders = 1000;
constexpr int filesPerFolder = 100;
constexpr int runs = 7;

bool makeTree(const QString &root)
{
    for (int d = 0; d < folders; ++d) {
        const QByteArray folder = QFile::encodeName(root + QStringLiteral("/cartella_%1").arg(d, 4, 10, QChar(u'0')));
        if (::mkdir(folder.constData(), 0755) != 0)
            return false;
        for (int f = 0; f < filesPerFolder; ++f) {
            const QByteArray file = folder + "/foto_" + QByteArray::number(d * filesPerFolder + f) + ".jpg";
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double findMs(const QString &root)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (find.exitStatus() != QProcess::NormalExit || find.exitCode() != 0)
        std::fprintf(stderr, "find failed\n");
    return ms;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid() || !makeTree(dir.path())) {
        std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(dir.path()));
        return 1;
    }

    // Real event handling and file system; the dialogs and the screen need no user.
    gal::FakeMessages messages;
    gal::FakeCursor cursor;
    gal::QtEvents events;
    gal::FakeScreen screen;
    gal::RealFileSystem fs;
    gal::FakePickers pickers;
    gal::FakeViewer viewer;
    gal::ProgressModel progress;
    gal::Platform platform{messages, cursor, events, screen, fs, pickers, viewer, progress};
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QCoreApplication::processEvents();
    window.setText(gal::TextBox::txtPATH_RICERCA, dir.path());
    window.setText(gal::TextBox::txtESTENSIONE, QStringLiteral("*"));

    const int expected = folders * filesPerFolder;
    std::printf("tree: %d files in %d folders\n", expected, folders);

    // The extension box is read for every file: what that costs on its own.
    {
        QElapsedTimer timer;
        timer.start();
        qsizetype length = 0;
        for (int i = 0; i < expected; ++i)
            length += window.text(gal::TextBox::txtESTENSIONE).size();
        std::printf("extension box read %d times: %.2f ms (%lld chars)\n", expected, timer.nsecsElapsed() / 1e6,
                    static_cast<long long>(length));
    }

    // One untimed round of each warms the caches for both.
    findMs(dir.path());
    window.cmdCONFERMA_Click();

    std::vector<double> scanTimes, findTimes;
    for (int run = 0; run < runs; ++run) {
        window.listClear();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window.cmdCONFERMA_Click();
        QCoreApplication::processEvents();  // until the view shows the last entries
        const double scan = timer.nsecsElapsed() / 1e6;
        if (window.listCount() != expected) {
            std::fprintf(stderr, "the scan listed %d entries, not %d\n", window.listCount(), expected);
            return 1;
        }
        const double find = findMs(dir.path());
        scanTimes.push_back(scan);
        findTimes.push_back(find);
        std::printf("run %d: scan %.1f ms, find %.1f ms\n", run + 1, scan, find);
    }
    const double scanMedian = median(scanTimes);
    const double findMedian = median(findTimes);
    std::printf("median: scan %.1f ms, find %.1f ms\n", scanMedian, findMedian);
    std::printf("ratio: %.2f\n", scanMedian / findMedian);
    return 0;
}
