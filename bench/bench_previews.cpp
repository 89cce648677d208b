// Times a lower-case build of 200 camera photos (4000 x 3000 JPEGs with a photograph's
// detail, made at run time) through the real window, previews and screen images
// included, against the limits in the same run: `vips_recipe` (the program's own recipe for
// the images on libvips alone, one photo per core, no copies and no pages) and `cp -r` of
// the photos. Every build goes into an empty folder with an empty cache of images. Then
// rebuilds over the last site, with its cache: with nothing changed and with one photo
// changed, against `cp -r`; where rsync is installed, what a mirror made after the first
// build would receive. Prints every round, min / median / max and the machine's load, and
// on its last line the ratio of the medians (build / recipe).
#include "app/frmalbum.h"
#include "bench/bench_platform.h"
#include "generation/metadata.h"
#include "tests/pictures.h"
#include "tests/tagged_pictures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int photoCount = 200;
constexpr int rounds = 5;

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
            + QStringLiteral(" on %1 cores").arg(std::max(1u, std::thread::hardware_concurrency()))
                             : QStringLiteral("unknown");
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
    unsetenv("XDG_CACHE_HOME");  // the cache lies below the benchmark's home folder
    QApplication app(argc, argv);

    const QString program = QStringLiteral(GAL_PROGRAM_DIR);
    if (!QFileInfo::exists(program + "/menu.htm")) {
        std::fprintf(stderr, "no resource set in %s: build the program first\n", qPrintable(program));
        return 1;
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString source = work.path() + "/foto";

    // The photos, on every core.
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    for (int i = 0; i < photoCount; ++i)
        files.append(source + QStringLiteral("/foto_%1.jpg").arg(i + 1, 4, 10, QChar(u'0')));
    std::atomic<int> next = 0, failed = 0;
    std::vector<std::thread> makers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        makers.emplace_back([&] {
            for (int i = next++; i < photoCount; i = next++)
                // With the metadata a camera and a photo manager write.
                if (!gal::test::writePhoto(files[i], 4000, 3000, i + 1)
                    || !gal::test::writeTags(files[i],
                                             {{"Exif.Image.Make", "Canon"},
                                              {"Exif.Image.Model", "Canon EOS R6"},
                                              {"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:00"},
                                              {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                                              {"Exif.Photo.ExposureTime", "1/250"},
                                              {"Exif.Photo.FNumber", "8/1"},
                                              {"Exif.Photo.ISOSpeedRatings", "100"},
                                              {"Exif.Photo.FocalLength", "24/1"},
                                              {"Exif.Photo.LensModel", "RF24-105mm F4 L IS USM"},
                                              {"Xmp.dc.description", "Il lago all'alba"},
                                              {"Iptc.Application2.Caption", "Il lago all'alba"}}))
                    ++failed;
        });
    for (std::thread &t : makers)
        t.join();
    if (failed > 0)
        return 1;
    qint64 bytes = 0;
    for (const QString &f : std::as_const(files))
        bytes += QFileInfo(f).size();
    std::printf("%d photos of 4000x3000, %.1f MB in all, made in %.1f s\n", photoCount, bytes / 1e6,
                timer.nsecsElapsed() / 1e9);

    gal::bench::BenchPlatform bench(gal::bench::Shown::Real, program);
    bench.messages.defaultAnswer = false;  // no page replaced, no viewer
    gal::FakeMessages &messages = bench.messages;
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QApplication::processEvents();

    // A build into `out` with its cache below `home`; over an existing page the page is
    // replaced, and the viewer is never opened.
    const auto build = [&](const QString &out, const QString &home) {
        QDir().mkpath(out);
        bench.fs.home = home;
        window.controls().listReplace(files);
        window.controls().setText(gal::TextBox::txtNUM_FILE, QString::number(files.size()));
        window.controls().setText(gal::TextBox::txtNOME_FILE_HTM, out + "/index.htm");
        window.controls().setEnabled(gal::Button::Command1, true);
        messages.clear();
        if (QFileInfo::exists(out + "/index.htm"))
            messages.answers.enqueue(true);
        messages.answers.enqueue(false);
        QElapsedTimer t;
        t.start();
        window.Command1_Click();
        return t.nsecsElapsed() / 1e9;
    };
    const auto timed = [&](const QString &command, const QStringList &arguments) {
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(command, arguments);
        if (rc != 0) {
            std::fprintf(stderr, "%s failed (%d)\n", qPrintable(command), rc);
            std::fflush(stdout);
            work.remove();
            std::_Exit(1);
        }
        return t.nsecsElapsed() / 1e9;
    };
    const QString recipe = QStringLiteral(GAL_VIPS_RECIPE);
    std::printf("load before: %s\n", qPrintable(load()));

    QList<double> buildTimes, recipeTimes, copyTimes;
    const QString site = work.path() + "/sito", cache = work.path() + "/casa";
    for (int round = 1; round <= rounds; ++round) {
        // Every build into an empty folder with an empty cache; the last one's site and
        // cache stay for the rebuilds.
        QDir(site).removeRecursively();
        QDir(cache).removeRecursively();
        const qint64 readBefore = gal::metadata::readingNanoseconds();
        const double b = build(site, cache);
        const double read = (gal::metadata::readingNanoseconds() - readBefore) / 1e9;
        const int previews = filesIn(site, "*_anteprima.jpg"), screens = filesIn(site, "*_schermo.jpg");

        const QString images = work.path() + "/ricetta";
        QDir(images).removeRecursively();
        QDir().mkpath(images);
        const double v = timed(recipe, QStringList{images} + files);
        const QString copy = work.path() + "/copia";
        QDir(copy).removeRecursively();
        const double c = timed("cp", {"-r", source, copy});
        std::printf("round %d: build %.3f s (%d previews, %d screen images, %lld messages), libvips recipe %.3f s "
                    "(%d previews, %d screen images), cp -r %.3f s\n",
                    round, b, previews, screens, static_cast<long long>(messages.texts().size()), v,
                    filesIn(images, "*_anteprima.jpg"), filesIn(images, "*_schermo.jpg"), c);
        // The workers' time is the build's time on every core; the metadata is read there.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        std::printf(
            "round %d: metadata read in %.3f s of the workers' time, %.2f %% of the build's %.3f s on %u cores\n",
            round, read, 100 * read / (b * cores), b, cores);
        if (previews != photoCount || screens != photoCount)
            return 1;
        buildTimes.append(b);
        recipeTimes.append(v);
        copyTimes.append(c);
    }

    // Rebuilds over the last site, with its cache: with nothing changed, then with one photo
    // changed (another one each round), each against cp -r of the photos.
    const bool haveRsync = QProcess::execute("sh", {"-c", "command -v rsync >/dev/null"}) == 0;
    const QString mirror = work.path() + "/specchio";
    if (haveRsync)
        timed("rsync", {"-a", site + '/', mirror + '/'});
    const auto itemized = [&] {
        QProcess rsync;
        rsync.start("rsync", {"-a", "--dry-run", "--itemize-changes", site + '/', mirror + '/'});
        rsync.waitForFinished(-1);
        return QString::fromUtf8(rsync.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    QList<double> unchangedTimes, oneChangedTimes, rebuildCopyTimes;
    for (int round = 1; round <= rounds; ++round) {
        const qint64 readBefore = gal::metadata::readingNanoseconds();
        const double r0 = build(site, cache);
        const double read = (gal::metadata::readingNanoseconds() - readBefore) / 1e9;
        const QStringList unchangedItems = haveRsync ? itemized() : QStringList();
        const int changed = (round * 37) % photoCount;
        if (!gal::test::writePhoto(files[changed], 4000, 3000, 1000 + round))
            return 1;
        const double r1 = build(site, cache);
        const QStringList changedItems = haveRsync ? itemized() : QStringList();
        if (haveRsync)
            timed("rsync", {"-a", site + '/', mirror + '/'});
        const QString copy = work.path() + "/copia";
        QDir(copy).removeRecursively();
        const double c = timed("cp", {"-r", source, copy});
        std::printf("rebuild %d: nothing changed %.3f s (metadata read %.3f s), one photo changed %.3f s, cp -r %.3f s",
                    round, r0, read, r1, c);
        if (haveRsync)
            std::printf("; rsync would send %lld entries after the first, %lld after the second (%s)",
                        static_cast<long long>(unchangedItems.size()), static_cast<long long>(changedItems.size()),
                        qPrintable(changedItems.join(QStringLiteral(", "))));
        std::printf("\n");
        unchangedTimes.append(r0);
        oneChangedTimes.append(r1);
        rebuildCopyTimes.append(c);
    }

    std::printf("min / median / max: build %s s, libvips recipe %s s, cp -r %s s\n", qPrintable(spread(buildTimes)),
                qPrintable(spread(recipeTimes)), qPrintable(spread(copyTimes)));
    std::printf("min / median / max: rebuild with nothing changed %s s, with one photo changed %s s, cp -r %s s\n",
                qPrintable(spread(unchangedTimes)), qPrintable(spread(oneChangedTimes)),
                qPrintable(spread(rebuildCopyTimes)));
    std::printf("load after: %s\n", qPrintable(load()));
    const double b = median(buildTimes);
    std::printf("rebuild / cp -r: nothing changed %.2f, one photo changed %.2f\n",
                median(unchangedTimes) / median(rebuildCopyTimes), median(oneChangedTimes) / median(rebuildCopyTimes));
    std::printf("build / cp -r: %.2f\n", b / median(copyTimes));
    std::printf("ratio (build / libvips recipe): %.2f\n", b / median(recipeTimes));
    return 0;
}
