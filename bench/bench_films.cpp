// Times a build of a set of films (made at run time from ffmpeg's test sources: MPEG-4 in
// AVI, MPEG-2, WMV, H.264 in QuickTime and an MP4 that plays as it is) through the real
// window, posters and web versions included, against the same ffmpeg commands run by hand
// in the same run: for each film ffprobe, the poster's frame and the web version, as many
// films at a time as the build runs (xargs -P), with the same threads each. Every build
// starts with an empty cache; one more build shows what a rebuild of unchanged films
// costs. Prints every round and, on its last line, the ratio of the medians.
//
//   bench_films [--each N] [--seconds S] [--size WxH] [--rounds R]
#include "app/frmalbum.h"
#include "bench/bench_platform.h"
#include "generation/film_maker.h"
#include "generation/listed_files.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int each = 3;
int seconds = 20;
QString size = QStringLiteral("1280x720");
int rounds = 3;

// Options come in pairs, so the loop steps by two. The value of --size is taken as it is, since
// ffmpeg reads it, while the others must be whole numbers of at least 1.
void parse(const QStringList &args)
{
    for (int i = 1; i < args.size(); i += 2) {
        const bool given = i + 1 < args.size();
        bool ok = given;
        if (given && args[i] == u"--size") {
            size = args[i + 1];
            continue;
        }
        const int value = given ? args[i + 1].toInt(&ok) : 0;
        // An unknown option leaves target null and a missing value leaves ok false; both end in
        // the usage text and exit code 2, as does a --size with nothing after it.
        int *target = args[i] == u"--each" ? &each
            : args[i] == u"--seconds"      ? &seconds
            : args[i] == u"--rounds"       ? &rounds
                                           : nullptr;
        if (!target || !ok || value < 1) {
            std::fprintf(stderr, "usage: bench_films [--each N] [--seconds S] [--size WxH] [--rounds R]\n");
            std::exit(2);
        }
        *target = value;
    }
}

// Takes a copy, so the caller's list keeps its round order. The list must not be empty. With an
// even count the upper of the two middle values is returned: of four, the third smallest.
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

// A word for sh, in single quotes.
QString quoted(const QString &word)
{
    QString q = word;
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
    // quote and opens it again: l'alba becomes 'l'\''alba'.
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

QString commandLine(const QString &program, const QStringList &args)
{
    QStringList words{quoted(program)};
    for (const QString &a : args)
        words.append(quoted(a));
    return words.join(u' ');
}

// Waits without a time limit, as encoding can take long. A program that cannot be started, one
// that crashes and one with a non-zero exit code all give false. Error output goes straight to the
// benchmark's own, so the reason for a failure is seen.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is made, which is when Qt picks its platform. The 0 keeps
    // a value already set by the caller.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("XDG_CACHE_HOME");  // the cache lies below the benchmark's home folder
    QApplication app(argc, argv);
    parse(app.arguments());

    const QString program = QStringLiteral(GAL_PROGRAM_DIR);
    if (!QFileInfo::exists(program + "/menu.htm")) {
        std::fprintf(stderr, "no resource set in %s: build the program first\n", qPrintable(program));
        return 1;
    }
    const gal::media::Tools tools = gal::media::Tools::onPath();
    if (!tools.found()) {
        std::fprintf(stderr, "ffmpeg is not installed (apt-get install ffmpeg)\n");
        return 1;
    }
    // Deleted with everything below it when main returns, early returns included.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString source = work.path() + "/film";
    QDir().mkpath(source);

    // The films, each kind `each` times, with different patterns.
    const struct {
        const char *name;
        QStringList codecs;
    } kinds[] = {
        {"avi", {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame"}},
        {"mpg", {"-c:v", "mpeg2video", "-b:v", "6M", "-c:a", "mp2"}},
        {"wmv", {"-c:v", "wmv2", "-b:v", "4M", "-c:a", "wmav2"}},
        {"mov", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"mp4",
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"}},
    };
    // The pattern changes with each pass over the kinds and starts again after the fifth.
    const char *patterns[] = {"testsrc2", "smptehdbars", "testsrc", "rgbtestsrc", "smptebars"};
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    // The kinds are the inner loop, so 3 passes over 5 kinds give film_001.avi to film_015.mp4.
    for (int i = 0; i < each; ++i)
        for (const auto &k : kinds) {
            const QString file = source
                + QStringLiteral("/film_%1.%2").arg(files.size() + 1, 3, 10, QChar(u'0')).arg(QLatin1String(k.name));
            const QString video =
                QStringLiteral("%1=s=%2:r=25:d=%3").arg(QLatin1String(patterns[i % 5])).arg(size).arg(seconds);
            // Two generated inputs, picture and tone, each with its own -f lavfi before its -i.
            // The tone rises by 220 Hz a pass: 220, 440, 660.
            QStringList args{"-hide_banner", "-v",  "error",
                             "-y",           "-f",  "lavfi",
                             "-i",           video, "-f",
                             "lavfi",        "-i",  QStringLiteral("sine=f=%1:d=%2").arg(220 * (i + 1)).arg(seconds),
                             "-shortest"};
            // ffmpeg applies options to the next file named, so the codecs must follow both inputs
            // and stand before the output file.
            args << k.codecs << file;
            if (!run("ffmpeg", args)) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(file));
                return 1;
            }
            files.append(file);
        }
    qint64 bytes = 0;
    for (const QString &f : std::as_const(files))
        bytes += QFileInfo(f).size();

    // What the build will do with each, and the same commands for the hand-run version.
    std::atomic<bool> never = false;
    gal::RealFileSystem plainFs;
    gal::ListedFiles none(plainFs, {});
    // Made only to be asked how many films run at a time and with how many threads each. The
    // hand-run side uses the same two numbers, so that the comparison is between equal loads.
    const gal::FilmMaker shape(none, false, QString(), never);
    int converted = 0;
    QList<QPair<QString, gal::media::Probe>> probed;
    for (const QString &f : std::as_const(files)) {
        const gal::media::Probe p = gal::media::probe(tools, f, never);
        // Each film that cannot stay as it is must yield one web version; every round is checked
        // against this count.
        if (gal::media::planFor(p) != gal::media::Plan::AsItIs)
            ++converted;
        probed.append({f, p});
    }
    std::printf("%d films of %s, %d s each, %.1f MB in all, made in %.1f s; %d to convert, "
                "%d at a time with %d threads each\n",
                int(files.size()), qPrintable(size), seconds, bytes / 1e6, timer.nsecsElapsed() / 1e9, converted,
                shape.processes(), shape.threadsEach());

    gal::bench::BenchPlatform bench(gal::bench::Shown::Real, program);
    bench.messages.defaultAnswer = false;  // no page replaced, no viewer
    gal::FakeMessages &messages = bench.messages;
    gal::ProgressModel &progress = bench.progress;
    gal::Platform &platform = bench.platform;
    gal::SharedState state;
    gal::frmALBUM window(state, platform);
    window.show();
    // Lets the window's first events be handled before anything is timed.
    QApplication::processEvents();

    // Runs one build into out and returns its seconds. The list and the fields are filled
    // directly, without the window's earlier steps, and the clock starts only after that. The home
    // folder decides which cache the build finds: a new one means every film is worked on, a used
    // one lets earlier results serve again.
    const auto build = [&](const QString &out, const QString &home) {
        QDir().mkpath(out);
        bench.fs.home = home;
        window.controls().listReplace(files);
        window.controls().setText(gal::TextBox::txtNUM_FILE, QString::number(files.size()));
        window.controls().setText(gal::TextBox::txtMAX_N_FILES, QStringLiteral("50"));
        window.controls().setText(gal::TextBox::txtNOME_FILE_HTM, out + "/index.htm");
        window.controls().setEnabled(gal::Button::Command1, true);
        messages.clear();
        QElapsedTimer t;
        t.start();
        window.Command1_Click();
        return t.nsecsElapsed() / 1e9;
    };

    QList<double> buildTimes, toolTimes;
    for (int round = 1; round <= rounds; ++round) {
        const QString out = work.path() + QStringLiteral("/sito_%1").arg(round);
        const QString home = work.path() + QStringLiteral("/casa_%1").arg(round);
        const double b = build(out, home);
        const int posters = filesIn(out, "*_anteprima.jpg"), webs = filesIn(out, "*_web.mp4");

        // By hand: the copies, then one script per film, run as many at a time as the build.
        const QString hand = work.path() + QStringLiteral("/mano_%1").arg(round);
        const QString scripts = work.path() + QStringLiteral("/comandi_%1").arg(round);
        QDir().mkpath(hand);
        QDir().mkpath(scripts);
        // Writes one script per film, from the probe results gathered before the rounds, so both
        // sides plan from the same facts about the films.
        for (int i = 0; i < probed.size(); ++i) {
            const auto &[file, p] = probed[i];
            const QString copy = hand + u'/' + QFileInfo(file).fileName();
            // The order counts: the film is copied first, since the commands after it read the
            // copy. The poster is taken a tenth of the way in, so a duration of 20 gives 2.
            QStringList lines{
                commandLine("cp", {file, copy}),
                commandLine(tools.ffprobe,
                            {"-v", "error", "-protocol_whitelist", "file", "-print_format", "json", "-show_format",
                             "-show_streams", "file:" + copy})
                    + " >/dev/null",
                commandLine(tools.ffmpeg,
                            gal::FilmMaker::posterArguments(p, copy, copy + ".png", p.duration * 0.1, true))};
            const gal::media::Plan plan = gal::media::planFor(p);
            // Films that play as they are get no conversion by hand either, which keeps the work
            // equal on both sides.
            if (plan != gal::media::Plan::AsItIs)
                lines.append(commandLine(tools.ffmpeg,
                                         gal::FilmMaker::webVersionArguments(p, plan, copy, copy + "_web.mp4",
                                                                             shape.threadsEach(),
                                                                             gal::FilmLimits{}.bytesPerFilm))
                             + " >/dev/null");
            // The file is closed at the end of each pass, so all scripts are complete on disk
            // before xargs starts them.
            QFile script(scripts + QStringLiteral("/%1.sh").arg(i, 3, 10, QChar(u'0')));
            if (!script.open(QIODevice::WriteOnly))
                return 1;
            // With set -e a script stops at its first failing command; xargs then reports failure
            // too, and the benchmark ends instead of timing half the work.
            script.write(("set -e\n" + lines.join(u'\n') + u'\n').toUtf8());
        }
        // Restarted here so that writing the scripts is not counted.
        timer.restart();
        // The word bench becomes $0 of the shell and the scripts folder $1. Each sh gets one
        // script, and -P starts the next as soon as one ends.
        const bool ok = run(
            "sh",
            {"-c", QStringLiteral("ls \"$1\"/*.sh | xargs -n 1 -P %1 sh").arg(shape.processes()), "bench", scripts});
        const double t = timer.nsecsElapsed() / 1e9;
        if (!ok)
            return 1;
        std::printf("round %d: build %.3f s (%d posters, %d web versions, %lld messages; %s), by hand %.3f s "
                    "(%d web versions)\n",
                    round, b, posters, webs, static_cast<long long>(messages.texts().size()),
                    qPrintable(progress.view().line1), t, filesIn(hand, "*_web.mp4"));
        // A build that left out a poster or a web version did less work than the commands by hand,
        // so its time would mean nothing and the run ends with 1.
        if (posters != int(files.size()) || webs != converted)
            return 1;
        buildTimes.append(b);
        toolTimes.append(t);
        QDir(out).removeRecursively();
        QDir(hand).removeRecursively();
        QDir(scripts).removeRecursively();
        // The last round's home is kept, because its cache serves the rebuild below.
        if (round < rounds)
            QDir(home).removeRecursively();
    }
    // Goes to a new output folder but to the last round's home, casa_3 with 3 rounds, so the site
    // is written anew while the films come from the cache.
    const double warm = build(work.path() + "/sito_di_nuovo", work.path() + QStringLiteral("/casa_%1").arg(rounds));
    std::printf("rebuild with the films in the cache: %.3f s\n", warm);

    const double b = median(buildTimes), t = median(toolTimes);
    std::printf("median build %.3f s, median by hand %.3f s\n", b, t);
    // Above 1 the build takes longer than the bare commands: 30 s against 25 s prints 1.20.
    std::printf("ratio: %.2f\n", b / t);
    return 0;
}
