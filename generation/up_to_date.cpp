#include "generation/up_to_date.h"

#include "generation/listed_files.h"

namespace gal::uptodate {

namespace {

// Whether what the name holds may be left alone, as the header says: a file that a build
// could not replace is not kept either, so that its write fails as in a full build.
bool mayKeep(FileSystem &fs, const ListedFiles &listed, const QString &path, const EntryStatus &there)
{
    return there.regular && there.names == 1 && !there.writeProtected && !listed.holdsFile(there.id)
        && fs.mayWrite(path);
}

// The page as it is written, compared with the page there; the new file is made only at
// the first byte that differs, and what matched so far goes into it first.
class KeepingSame : public LineWriter {
public:
    KeepingSame(FileSystem &fs, QString path, QByteArray old) : m_fs(fs), m_path(std::move(path)), m_old(std::move(old))
    {
    }

    void writeLine(const QByteArray &line) override
    {
        if (same(line, true))
            return;
        if (m_writer)
            m_writer->writeLine(line);
    }
    void writeLines(const QByteArray &lines) override
    {
        if (same(lines, false))
            return;
        if (m_writer)
            m_writer->writeLines(lines);
    }
    FsError close() override
    {
        if (!m_writer && m_failure.number == 0 && m_matched == m_old.size())
            return {};
        differ();
        return m_writer ? m_writer->close() : m_failure;
    }
    void abandon() override
    {
        // Nothing made yet: the page there stays, as a replaced page does.
        if (m_writer)
            m_writer->abandon();
    }
    FsError error() const override { return m_writer ? m_writer->error() : m_failure; }

private:
    // Whether the bytes (a line without its CR LF, or lines) still match the page there.
    bool same(const QByteArray &bytes, bool line)
    {
        if (m_writer || m_failure.number != 0)
            return false;
        const qsizetype size = bytes.size() + (line ? 2 : 0);
        if (m_matched + size <= m_old.size()
            && QByteArrayView(m_old).sliced(m_matched, bytes.size()) == QByteArrayView(bytes)
            && (!line || QByteArrayView(m_old).sliced(m_matched + bytes.size(), 2) == QByteArrayView("\r\n", 2))) {
            m_matched += size;
            return true;
        }
        differ();
        return false;
    }
    void differ()
    {
        if (m_writer || m_failure.number != 0)
            return;
        m_writer = m_fs.replace(m_path, &m_failure);
        if (m_writer && m_matched > 0)
            m_writer->writeLines(m_old.left(m_matched));
    }

    FileSystem &m_fs;
    QString m_path;
    QByteArray m_old;
    qsizetype m_matched = 0;
    std::unique_ptr<LineWriter> m_writer;
    FsError m_failure;
};

// The largest page compared with the one there; a larger one is written anew.
constexpr qsizetype largestCompared = qsizetype(64) << 20;

}  // namespace

bool copyCurrent(FileSystem &fs, const ListedFiles &listed, const QString &source, const QString &destination)
{
    if (listed.knownAbsent(destination))
        return false;
    const EntryStatus there = fs.status(destination, false);
    if (!there.regular)
        return false;
    const EntryStatus from = fs.status(source, true);
    return from.regular && from.id != there.id && from.size == there.size && from.modifiedNs == there.modifiedNs
        && mayKeep(fs, listed, destination, there);
}

bool holds(FileSystem &fs, const ListedFiles &listed, const QString &path, const QByteArray &bytes)
{
    if (listed.knownAbsent(path))
        return false;
    const EntryStatus there = fs.status(path, false);
    return there.size == bytes.size() && mayKeep(fs, listed, path, there) && fs.holdsBytes(path, bytes);
}

FsError writeUnlessHeld(FileSystem &fs, const ListedFiles &listed, const QString &path, const QByteArray &bytes)
{
    if (holds(fs, listed, path, bytes))
        return {};
    FsError failure;
    std::unique_ptr<LineWriter> writer = fs.create(path, &failure, listed.giveWayTo(bytes));
    if (!writer)
        return failure;
    if (!bytes.isEmpty())
        writer->writeLines(bytes);
    failure = writer->close();
    if (!failure)
        listed.wrote(path);
    return failure;
}

std::unique_ptr<LineWriter> keepingSame(FileSystem &fs, const ListedFiles &listed, const QString &path, FsError *error)
{
    const EntryStatus there = fs.status(path, false);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    QByteArray old;
    // Only where the replacing writer would be had now without a doubt: the folder takes
    // new files.
    if (there.size < largestCompared && mayKeep(fs, listed, path, there) && fs.mayWrite(folder)
        && fs.readStart(path, largestCompared, old) && old.size() == there.size) {
        if (error)
            *error = {};
        return std::make_unique<KeepingSame>(fs, path, std::move(old));
    }
    return fs.replace(path, error);
}

}  // namespace gal::uptodate
