// Times a lower-case build of 200 camera photos (4000 x 3000 JPEGs with a photograph's
// detail, made at run time) through the real window, previews and screen images
// included, against the same work done by the standard tools in the same run: `cp -r` of
// the files, then vipsthumbnail for both sizes over all files, as many at a time as there
// are cores (xargs -P). Every build starts with an empty cache of images; one more build
// then shows what a rebuild of the unchanged files costs. Prints every round and, on its
// last line, the ratio of the medians (build / tools).
#include "bench_platform.h"
#include "frmalbum.h"
#include "metadata.h"
#include "pictures.h"
#include "tagged_pictures.h"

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
    if (QProcess::execute("sh", {"-c", "command -v vipsthumbnail >/dev/null"}) != 0) {
        std::fprintf(stderr, "vipsthumbnail is not installed (apt-get install libvips-tools)\n");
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
                    || !gal::test::writeTags(files[i], {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon EOS R6"},
                                                        {"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:00"},
                                                        {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                                                        {"Exif.Photo.ExposureTime", "1/250"}, {"Exif.Photo.FNumber", "8/1"},
                                                        {"Exif.Photo.ISOSpeedRatings", "100"}, {"Exif.Photo.FocalLength", "24/1"},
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
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    QApplication::processEvents();

    const auto build = [&](const QString &out, const QString &home) {
        QDir().mkpath(out);
        bench.fs.home = home;
        window.controls().listReplace(files);
        window.controls().setText(gal::TextBox::txtNUM_FILE, QString::number(files.size()));
        window.controls().setText(gal::TextBox::txtNOME_FILE_HTM, out + "/index.htm");
        window.controls().setEnabled(gal::Button::Command1, true);
        bench.messages.clear();
        QElapsedTimer t;
        t.start();
        window.Command1_Click();
        return t.nsecsElapsed() / 1e9;
    };
    const QString nproc = QString::number(std::max(1u, std::thread::hardware_concurrency()));
    const QString tools = QStringLiteral(
        "cp -r \"$1\" \"$2\" && find \"$2\" -name '*.jpg' -print0 | xargs -0 -n 4 -P %1 sh -c '"
        "vipsthumbnail -s 360 -o \"%s_anteprima.jpg[Q=80,strip]\" \"$@\" && "
        "vipsthumbnail -s 2048 -o \"%s_schermo.jpg[Q=82,strip]\" \"$@\"' tools")
                              .arg(nproc);

    QList<double> buildTimes, toolTimes;
    for (int round = 1; round <= rounds; ++round) {
        const QString out = work.path() + QStringLiteral("/sito_%1").arg(round);
        const QString home = work.path() + QStringLiteral("/casa_%1").arg(round);
        const qint64 readBefore = gal::metadata::readingNanoseconds();
        const double b = build(out, home);
        const double read = (gal::metadata::readingNanoseconds() - readBefore) / 1e9;
        const int previews = filesIn(out, "*_anteprima.jpg"), screens = filesIn(out, "*_schermo.jpg");

        const QString copy = work.path() + QStringLiteral("/copia_%1").arg(round);
        timer.restart();
        const int rc = QProcess::execute("sh", {"-c", tools, "bench", source, copy});
        const double t = timer.nsecsElapsed() / 1e9;
        if (rc != 0)
            return 1;
        std::printf("round %d: build %.3f s (%d previews, %d screen images, %lld messages), tools %.3f s "
                    "(%d previews, %d screen images)\n",
                    round, b, previews, screens, static_cast<long long>(bench.messages.texts().size()), t,
                    filesIn(copy, "*_anteprima.jpg"), filesIn(copy, "*_schermo.jpg"));
        // The workers' time is the build's time on every core; the metadata is read there.
        std::printf("round %d: metadata read in %.3f s of the workers' time, %.2f %% of the build's %.3f s on %s cores\n",
                    round, read, 100 * read / (b * nproc.toInt()), b, qPrintable(nproc));
        if (previews != photoCount || screens != photoCount)
            return 1;
        buildTimes.append(b);
        toolTimes.append(t);
        QDir(out).removeRecursively();
        QDir(copy).removeRecursively();
        if (round < rounds)
            QDir(home).removeRecursively();
    }
    // A rebuild of the same files takes their images from the cache of the last round.
    const qint64 readBefore = gal::metadata::readingNanoseconds();
    const double warm = build(work.path() + "/sito_di_nuovo", work.path() + QStringLiteral("/casa_%1").arg(rounds));
    std::printf("rebuild with the images in the cache: %.3f s, metadata read %.3f s\n", warm,
                (gal::metadata::readingNanoseconds() - readBefore) / 1e9);

    const double b = median(buildTimes), t = median(toolTimes);
    std::printf("median build %.3f s, median tools %.3f s\n", b, t);
    std::printf("ratio: %.2f\n", b / t);
    return 0;
}
