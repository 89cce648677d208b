// Times the scan button of the real window on a tree of empty files against
// `find DIR -type f` on the same tree, and tells how long the window went without
// handling its events during a scan and how much memory the listed entries took.
//
//   bench_scan [--files N] [--shape folders|flat|wide|deep|bushy] [--path-length L]
//              [--runs R] [--tree DIR]
//
// The default is 100,000 files in folders of 100. --path-length pads the folders above
// the files so that every path is about L characters long. --tree keeps the tree in DIR
// for the next run with the same arguments (it is made there when DIR is empty or
// missing). The last line is the ratio of the medians, scan over find.

#include "app/frmalbum.h"
#include "bench/bench_platform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    long files = 100000;
    QString shape = QStringLiteral("folders");
    int pathLength = 0;
    int runs = 7;
    QString tree;
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "bench_scan: %s\nusage: bench_scan [--files N] [--shape folders|flat|wide|deep|bushy] "
                 "[--path-length L] [--runs R] [--tree DIR]\n",
                 why);
    std::exit(2);
}

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (i + 1 >= args.size())
            usage("a value is missing");
        const QString v = args[++i];
        bool ok = true;
        if (a == u"--files")
            o.files = v.toLong(&ok);
        else if (a == u"--shape")
            o.shape = v;
        else if (a == u"--path-length")
            o.pathLength = v.toInt(&ok);
        else if (a == u"--runs")
            o.runs = v.toInt(&ok);
        else if (a == u"--tree")
            o.tree = v;
        else
            usage("unknown argument");
        if (!ok || o.files < 1 || o.runs < 1 || o.pathLength < 0)
            usage("bad number");
    }
    static const QStringList shapes = {"folders", "flat", "wide", "deep", "bushy"};
    if (!shapes.contains(o.shape))
        usage("unknown shape");
    return o;
}

// Makes the tree below root: every folder as a path relative to root, with the number
// of files it holds.
class TreeMaker {
public:
    explicit TreeMaker(QByteArray root) : m_root(std::move(root)) {}

    bool folder(const QByteArray &relative)
    {
        return ::mkdir((m_root + '/' + relative).constData(), 0755) == 0 || errno == EEXIST;
    }
    bool files(const QByteArray &relative, long count)
    {
        const QByteArray base = m_root + '/' + relative + (relative.isEmpty() ? "" : "/") + "foto_";
        for (long f = 0; f < count; ++f, ++m_made) {
            const QByteArray file = base + QByteArray::number(m_made) + ".jpg";
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        return true;
    }
    long made() const { return m_made; }

private:
    QByteArray m_root;
    long m_made = 0;
};

QByteArray numbered(const char *prefix, long n) { return prefix + QByteArray::number(n).rightJustified(4, '0'); }

// The folders above the files that bring every path to about the asked length.
QByteArray padding(const QByteArray &root, int pathLength)
{
    QByteArray pad;
    int missing = pathLength - int(root.size()) - 30;  // what the shape's own folders and names add
    for (int level = 0; missing > 1; ++level) {
        const int part = std::min(missing - 1, 200);
        pad += (pad.isEmpty() ? "" : "/") + QByteArray("livello_") + QByteArray::number(level) + '_'
            + QByteArray(std::max(part - 10, 1), 'x');
        missing -= part + 1;
    }
    return pad;
}

bool makeTree(const QByteArray &root, const Options &o)
{
    TreeMaker t(root);
    const QByteArray pad = padding(root, o.pathLength);
    QByteArray top;
    for (const QByteArray &part : pad.split('/')) {
        if (part.isEmpty())
            continue;
        top += (top.isEmpty() ? "" : "/") + part;
        if (!t.folder(top))
            return false;
    }
    auto below = [&](const QByteArray &relative) { return top.isEmpty() ? relative : top + '/' + relative; };

    if (o.shape == u"flat")
        return t.files(top, o.files);
    if (o.shape == u"folders" || o.shape == u"wide") {
        // Folders of 100 files, or many folders of 5 files each.
        const long per = o.shape == u"folders" ? 100 : 5;
        for (long d = 0; t.made() < o.files; ++d) {
            const QByteArray f = below(numbered("cartella_", d));
            if (!t.folder(f) || !t.files(f, std::min(per, o.files - t.made())))
                return false;
        }
        return true;
    }
    if (o.shape == u"deep") {
        // Chains of 45 folders, each level holding 10 files.
        for (long chain = 0; t.made() < o.files; ++chain) {
            QByteArray f = below(numbered("catena_", chain));
            for (int level = 0; level < 45 && t.made() < o.files; ++level) {
                if (!t.folder(f) || !t.files(f, std::min(10L, o.files - t.made())))
                    return false;
                f += "/liv_" + QByteArray::number(level);
            }
        }
        return true;
    }
    // bushy: every folder holds 20 files and 6 folders, filled breadth first.
    std::vector<QByteArray> queue{top};
    for (size_t next = 0; t.made() < o.files; ++next) {
        const QByteArray f = queue[next];
        if (!f.isEmpty() && !t.folder(f))
            return false;
        if (!t.files(f, std::min(20L, o.files - t.made())))
            return false;
        for (int c = 0; c < 6; ++c)
            queue.push_back((f.isEmpty() ? QByteArray() : f + '/') + "ramo_" + QByteArray::number(c));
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

// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident size starts again from the current one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

// How long the window went without handling events: a timer that would fire every
// millisecond notes when it actually fires. The repaints of the list's rows and of its
// scroll bar, which moves as rows come, are counted.
class EventWatch : public QObject {
public:
    EventWatch(QWidget *rows, QWidget *scrollBar) : m_scrollBar(scrollBar)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { note(); });
        rows->installEventFilter(this);
        scrollBar->installEventFilter(this);
    }
    void start()
    {
        m_worst = 0;
        m_long = 0;
        m_paints = 0;
        m_barPaints = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop()
    {
        note();
        m_timer.stop();
    }
    double worstMs() const { return m_worst / 1e6; }
    int longGaps() const { return m_long; }  // above 25 ms
    int paints() const { return m_paints; }
    int barPaints() const { return m_barPaints; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++(watched == m_scrollBar ? m_barPaints : m_paints);
        return false;
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_long += now - m_last > 25000000;
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    int m_long = 0;
    int m_paints = 0;
    int m_barPaints = 0;
    QObject *m_scrollBar;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = parse(app.arguments());

    std::unique_ptr<QTemporaryDir> temporary;
    QString root = o.tree;
    if (root.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            usage("cannot make a temporary folder");
        root = temporary->path();
    }
    const QByteArray description =
        QStringLiteral("files %1 shape %2 path-length %3\n").arg(o.files).arg(o.shape).arg(o.pathLength).toUtf8();
    QDir().mkpath(root);
    QFile marker(root + QStringLiteral("/../") + QDir(root).dirName() + QStringLiteral(".bench_tree"));
    const bool kept = !o.tree.isEmpty() && marker.open(QIODevice::ReadOnly) && marker.readAll() == description;
    marker.close();
    if (!kept) {
        if (!QDir(root).isEmpty()) {
            std::fprintf(stderr, "%s is not empty and holds no tree of these arguments\n", qPrintable(root));
            return 1;
        }
        QElapsedTimer making;
        making.start();
        if (!makeTree(QFile::encodeName(root), o)) {
            std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(root));
            return 1;
        }
        if (!o.tree.isEmpty() && marker.open(QIODevice::WriteOnly))
            marker.write(description);
        std::printf("tree made in %.1f s\n", making.nsecsElapsed() / 1e9);
    }

    // Real event handling and file system; the dialogs and the screen need no user.
    gal::bench::BenchPlatform bench(gal::bench::Shown::StandIns);
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QCoreApplication::processEvents();
    window.controls().setText(gal::TextBox::txtPATH_RICERCA, root);
    window.controls().setText(gal::TextBox::txtESTENSIONE, QStringLiteral("*"));
    auto *view = window.findChild<QAbstractItemView *>(QStringLiteral("List1"));
    EventWatch watch(view->viewport(), view->verticalScrollBar());

    std::printf("tree: %ld files, shape %s, path length %d, in %s\n", o.files, qPrintable(o.shape), o.pathLength,
                qPrintable(root));

    // One scan of the tree: ms, and the count listed.
    auto scanOnce = [&](double *ms) {
        window.controls().listClear();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        watch.start();
        window.cmdCONFERMA_Click();
        QCoreApplication::processEvents();  // until the view shows the last entries
        watch.stop();
        *ms = timer.nsecsElapsed() / 1e6;
        if (window.controls().listCount() != o.files) {
            std::fprintf(stderr, "the scan listed %d entries, not %ld\n", window.controls().listCount(), o.files);
            std::exit(1);
        }
    };

    // The memory is measured on the first scan, from the empty window: what the list
    // holds once the scan is over, and the peak while it ran.
    findMs(root);
    malloc_trim(0);
    const long heapBefore = heapInUse();
    const long rssBefore = statusKb("VmRSS:");
    resetPeak();
    double first = 0;
    scanOnce(&first);
    const long peakKb = statusKb("VmHWM:") - rssBefore;
    const long heldBytes = heapInUse() - heapBefore;
    std::printf("memory: peak %.1f MB beyond the empty window (%.0f B an entry), held %.1f MB (%.0f B an entry)\n",
                peakKb / 1024.0, peakKb * 1024.0 / o.files, heldBytes / 1048576.0, double(heldBytes) / o.files);
    std::printf("first scan: %.1f ms\n", first);

    std::vector<double> scanTimes, findTimes, gaps;
    for (int run = 0; run < o.runs; ++run) {
        double scan = 0;
        scanOnce(&scan);
        const double gap = watch.worstMs();
        const int paints = watch.paints();
        const int barPaints = watch.barPaints();
        const double find = findMs(root);
        scanTimes.push_back(scan);
        findTimes.push_back(find);
        gaps.push_back(gap);
        std::printf("run %d: scan %.1f ms, find %.1f ms, worst event gap %.1f ms (%d above 25 ms), repaints: %d of "
                    "the rows, %d of the scroll bar (%.0f a second)\n",
                    run + 1, scan, find, gap, watch.longGaps(), paints, barPaints, barPaints * 1000.0 / scan);
        std::fflush(stdout);
    }
    const double scanMedian = median(scanTimes);
    const double findMedian = median(findTimes);
    std::printf("median: scan %.1f ms, find %.1f ms; worst event gap: median %.1f ms, worst %.1f ms\n", scanMedian,
                findMedian, median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    std::printf("ratio: %.2f\n", scanMedian / findMedian);
    return 0;
}
