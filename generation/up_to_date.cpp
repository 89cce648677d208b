#include "up_to_date.h"

#include "listed_files.h"

namespace gal::uptodate {

namespace {

// Whether what the name holds may be left alone, as the header says.
bool mayKeep(const ListedFiles &listed, const EntryStatus &there)
{
    return there.regular && there.names == 1 && there.writable && !listed.holdsFile(there.id);
}

class KeepingSame : public LineWriter {
public:
    KeepingSame(FileSystem &fs, QString path, std::unique_ptr<LineWriter> writer, bool compare)
        : m_fs(fs), m_path(std::move(path)), m_writer(std::move(writer)), m_compare(compare)
    {
    }

    void writeLine(const QByteArray &line) override
    {
        m_writer->writeLine(line);
        if (m_compare)
            m_bytes += line + "\r\n";
    }
    void writeLines(const QByteArray &lines) override
    {
        m_writer->writeLines(lines);
        if (m_compare)
            m_bytes += lines;
    }
    FsError close() override
    {
        if (m_compare && !m_writer->error() && m_fs.holdsBytes(m_path, m_bytes)) {
            m_compare = false;
            m_writer->abandon();
            return {};
        }
        m_compare = false;
        return m_writer->close();
    }
    void abandon() override
    {
        m_compare = false;
        m_writer->abandon();
    }
    FsError error() const override { return m_writer->error(); }

private:
    FileSystem &m_fs;
    QString m_path;
    std::unique_ptr<LineWriter> m_writer;
    bool m_compare;
    QByteArray m_bytes;
};

}  // namespace

bool copyCurrent(FileSystem &fs, const ListedFiles &listed, const QString &source, const QString &destination)
{
    const EntryStatus there = fs.status(destination, false);
    if (!mayKeep(listed, there))
        return false;
    const EntryStatus from = fs.status(source, true);
    return from.regular && from.id != there.id && from.size == there.size && from.modifiedNs == there.modifiedNs;
}

bool holds(FileSystem &fs, const ListedFiles &listed, const QString &path, const QByteArray &bytes)
{
    const EntryStatus there = fs.status(path, false);
    return mayKeep(listed, there) && there.size == bytes.size() && fs.holdsBytes(path, bytes);
}

bool holdsOnDisk(const ListedFiles &listed, const QString &path, const QByteArray &bytes)
{
    const EntryStatus there = entryStatus(path, false);
    return mayKeep(listed, there) && there.size == bytes.size() && fileHoldsBytes(path, bytes);
}

std::unique_ptr<LineWriter> keepingSame(FileSystem &fs, const ListedFiles &listed, const QString &path,
                                        std::unique_ptr<LineWriter> writer)
{
    if (!writer)
        return writer;
    const bool compare = mayKeep(listed, fs.status(path, false));
    return std::make_unique<KeepingSame>(fs, path, std::move(writer), compare);
}

}  // namespace gal::uptodate
