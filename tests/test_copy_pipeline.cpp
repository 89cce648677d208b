// The copies of a build read ahead: a copy gets its name at its turn only, from bytes that
// are still those of the file found then, and bytes not needed leave nothing anywhere.
#include "generation/copy_pipeline.h"
#include "generation/listed_files.h"
#include "tests/fakes/fakes.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace gal::test {
namespace {

// Every entry of a folder tree, hidden ones too.
QStringList everything(const QString &dir)
{
    QStringList out;
    for (const QString &name :
         QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        out.append(name);
        for (const QString &inner : everything(dir + u'/' + name))
            out.append(name + u'/' + inner);
    }
    return out;
}

FileId idOf(FileSystem &fs, const QString &path)
{
    FileId id;
    fs.kind(path, &id);
    return id;
}

const auto goOn = [] { return true; };

// A file system whose reading ahead of one file waits, on the worker, until the test opens
// the gate or the pipeline tells the reading to stop; the test can wait until a worker is in.
class GatedFileSystem : public FaultyFileSystem {
public:
    QString gated;  // the source whose reading ahead waits

    std::unique_ptr<StagedCopy> stageCopy(const QString &src, const QString &folder, qint64 largest,
                                          const std::atomic<bool> *stop, FsError *error) override
    {
        if (src == gated) {
            std::unique_lock lock(m_mutex);
            m_in = true;
            m_changed.notify_all();
            // The stop is a flag without a signal: looked at as a long read looks at it.
            while (!m_open && !(stop && *stop))
                m_changed.wait_for(lock, std::chrono::milliseconds(1));
            m_left = true;
        }
        return FaultyFileSystem::stageCopy(src, folder, largest, stop, error);
    }
    void waitUntilIn()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_in; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool left()
    {
        std::lock_guard lock(m_mutex);
        return m_left;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_in = false, m_open = false, m_left = false;
};

struct Pipeline {
    QTemporaryDir dir;
    GatedFileSystem fs;
    QStringList sources;
    std::unique_ptr<ListedFiles> listed;
    std::unique_ptr<CopyPipeline> copies;

    explicit Pipeline(int files, int workers = 2, int gated = -1)
    {
        QDir().mkpath(dir.filePath("foto"));
        QDir().mkpath(dir.filePath("sito"));
        for (int i = 1; i <= files; ++i) {
            sources.append(dir.filePath(QStringLiteral("foto/f%1.jpg").arg(i)));
            writeFile(sources.last(), "bytes of " + QByteArray::number(i));
        }
        if (gated >= 0)
            fs.gated = sources[gated];
        listed = std::make_unique<ListedFiles>(fs, sources);
        copies = std::make_unique<CopyPipeline>(fs, *listed, dir.filePath("sito"), workers);
    }
    QString copy(int i) const { return dir.filePath(QStringLiteral("sito/img_%1.jpg").arg(i)); }
    void stageAll()
    {
        for (int i = 0; i < sources.size(); ++i)
            copies->stage(i, {sources[i]});
    }
    FsError copyAtTurn(int i, const QString &destination)
    {
        copies->start(i, sources[i], idOf(fs, sources[i]), destination);
        return copies->result(goOn);
    }
    int copiesLogged(const QString &source) const
    {
        return int(fs.log.filter(QStringLiteral("copy ") + source + u' ').size());
    }
};

TEST(CopyPipeline, CopiesLandInTheirPlacesFromTheBytesReadAhead)
{
    for (const int workers : {1, 3}) {
        Pipeline p(40, workers);
        p.stageAll();
        for (int i = 0; i < 40; ++i)
            EXPECT_FALSE(p.copyAtTurn(i, p.copy(i))) << i;
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(readFile(p.copy(i)), "bytes of " + QByteArray::number(i + 1)) << workers << " workers, " << i;
        EXPECT_EQ(p.copies->placedStaged(), 40);
        EXPECT_EQ(p.copies->copiedAfresh(), 0);
    }
}

// A copy that fails at its turn is told once and never made again; its place is free, and
// the next file takes it.
TEST(CopyPipeline, AFailureAtItsTurnIsFinal)
{
    const struct {
        const char *why;
        FaultyFileSystem::Side side;
    } cases[] = {{"the source fails", FaultyFileSystem::Source}, {"the place fails", FaultyFileSystem::Destination}};
    for (const auto &c : cases) {
        Pipeline p(3);
        p.fs.fail(FaultyFileSystem::Copy, c.side, c.side == FaultyFileSystem::Source ? p.sources[1] : p.copy(1),
                  err::DeviceIO, 1);
        p.stageAll();
        EXPECT_FALSE(p.copyAtTurn(0, p.copy(0))) << c.why;
        EXPECT_EQ(p.copyAtTurn(1, p.copy(1)).number, err::DeviceIO) << c.why;
        EXPECT_FALSE(QFile::exists(p.copy(1))) << c.why;
        EXPECT_FALSE(p.copyAtTurn(2, p.copy(1))) << c.why;
        EXPECT_EQ(readFile(p.copy(1)), "bytes of 3") << c.why;
        EXPECT_EQ(p.copiesLogged(p.sources[1]), 1) << c.why << ": made once";
    }
}

// Bytes read ahead serve only while they are what a copy at the turn would read; else the
// file found at the turn is copied.
TEST(CopyPipeline, BytesReadAheadServeOnlyTheFileTheyCameFrom)
{
    const struct {
        const char *why;
        std::function<void(Pipeline &)> meanwhile;  // between the read ahead and the turn
        QByteArray copied;
    } cases[] = {
        {"nothing changed", [](Pipeline &) {}, "bytes of 1"},
        {"another file took the name",
         [](Pipeline &p) {
             // Made before the old one goes, so that it cannot have the old one's number.
             writeFile(p.dir.filePath("foto/new.jpg"), "a new file");
             QFile::remove(p.sources[0]);
             QFile::rename(p.dir.filePath("foto/new.jpg"), p.sources[0]);
         },
         "a new file"},
        {"the file is gone", [](Pipeline &p) { QFile::remove(p.sources[0]); }, ""},
    };
    for (const auto &c : cases) {
        Pipeline p(2, 1);
        p.stageAll();
        // One worker reads in the order asked: once the second file is in place, the first
        // one's bytes have been read.
        EXPECT_FALSE(p.copyAtTurn(1, p.copy(1)));
        c.meanwhile(p);
        const FsError e = p.copyAtTurn(0, p.copy(0));
        if (c.copied.isEmpty()) {
            EXPECT_EQ(e.number, err::FileNotFound) << c.why;
            EXPECT_FALSE(QFile::exists(p.copy(0))) << c.why;
        } else {
            EXPECT_FALSE(e) << c.why;
            EXPECT_EQ(readFile(p.copy(0)), c.copied) << c.why;
        }
    }

    // A file that is not one of the list may be one the build writes: copied at its turn.
    Pipeline p(1);
    const QString other = p.dir.filePath("foto/not_listed.jpg");
    writeFile(other, "not listed");
    p.copies->stage(0, {other});
    p.copies->start(0, other, idOf(p.fs, other), p.copy(0));
    EXPECT_FALSE(p.copies->result(goOn));
    EXPECT_EQ(readFile(p.copy(0)), "not listed");
    EXPECT_EQ(p.copies->placedStaged(), 0);
    EXPECT_EQ(p.copies->copiedAfresh(), 1);
}

// Whatever was read ahead and not placed leaves nothing: not when the build ends early,
// nor when the program ends while a copy is waited for.
TEST(CopyPipeline, BytesNotNeededLeaveNothing)
{
    {
        Pipeline p(CopyPipeline::depth);
        p.stageAll();
        EXPECT_FALSE(p.copyAtTurn(0, p.copy(0)));
        p.copies->cancel();
        EXPECT_EQ(everything(p.dir.filePath("sito")), QStringList{"img_0.jpg"});
        p.copies.reset();
        EXPECT_EQ(everything(p.dir.filePath("sito")), QStringList{"img_0.jpg"});
    }
    {
        // The turn's bytes are still being read when the program ends: the copy is not made.
        Pipeline p(2, 2, 1);
        p.stageAll();
        p.fs.waitUntilIn();
        p.copies->start(1, p.sources[1], idOf(p.fs, p.sources[1]), p.copy(1));
        int asked = 0;
        EXPECT_EQ(p.copies->result([&] { return ++asked < 2; }).number, err::Interrupted);
        EXPECT_EQ(asked, 2) << "the waiter went on until told to stop";
        EXPECT_TRUE(p.fs.left()) << "the reading stopped before the outcome came";
        EXPECT_FALSE(QFile::exists(p.copy(1)));
        EXPECT_EQ(p.copies->copiedAfresh(), 0);
        EXPECT_EQ(p.copies->placedStaged(), 0);
        p.copies.reset();
        EXPECT_EQ(everything(p.dir.filePath("sito")), QStringList{});
    }
    {
        // A cancel while a worker reads waits for it: then nothing of its reading is left.
        Pipeline p(3, 1, 1);
        p.stageAll();
        p.fs.waitUntilIn();
        p.copies->cancel();
        EXPECT_TRUE(p.fs.left()) << "cancel returned while the worker was reading";
        p.fs.open();
        EXPECT_EQ(everything(p.dir.filePath("sito")), QStringList{});
        // The pipeline goes on afterwards: the bytes read ahead were dropped, the copy is
        // made afresh.
        EXPECT_FALSE(p.copyAtTurn(2, p.copy(2)));
        EXPECT_EQ(readFile(p.copy(2)), "bytes of 3");
        EXPECT_EQ(p.copies->copiedAfresh(), 1);
    }
}

// Bytes whose reading is still under way at the copy's turn are waited for and placed.
TEST(CopyPipeline, BytesReadWhileTheTurnWaitsArePlaced)
{
    Pipeline p(1, 1, 0);
    p.stageAll();
    p.fs.waitUntilIn();
    p.copies->start(0, p.sources[0], idOf(p.fs, p.sources[0]), p.copy(0));
    int asked = 0;
    bool opened = false;
    const FsError e = p.copies->result([&] {
        ++asked;
        if (!opened) {
            p.fs.open();
            opened = true;
        }
        return true;
    });
    EXPECT_FALSE(e);
    EXPECT_GE(asked, 1) << "the turn waited for the reading";
    EXPECT_EQ(readFile(p.copy(0)), "bytes of 1");
    EXPECT_EQ(p.copies->placedStaged(), 1);
    EXPECT_EQ(p.copies->copiedAfresh(), 0);
    EXPECT_EQ(p.copiesLogged(p.sources[0]), 1);
}

TEST(CopyPipeline, LargeFilesAreCopiedAtTheirTurn)
{
    Pipeline p(1);
    writeFile(p.sources[0], QByteArray(CopyPipeline::largestStaged + 1, 'v'));
    p.stageAll();
    EXPECT_FALSE(p.copyAtTurn(0, p.copy(0)));
    EXPECT_EQ(QFileInfo(p.copy(0)).size(), CopyPipeline::largestStaged + 1);
    EXPECT_EQ(p.copies->placedStaged(), 0);
    EXPECT_EQ(p.copies->copiedAfresh(), 1);
}

}  // namespace
}  // namespace gal::test
