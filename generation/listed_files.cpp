#include "listed_files.h"

#include "text_rules.h"

#include <QFile>

#include <sys/stat.h>

namespace gal {

namespace {
bool identity(const QString &path, QPair<quint64, quint64> *id)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}
}  // namespace

ListedFiles::ListedFiles(const QStringList &entries)
{
    m_files.reserve(entries.size());
    QPair<quint64, quint64> id;
    for (const QString &entry : entries)
        if (!trimBlanks(entry).isEmpty() && identity(entry, &id))
            m_files.insert(id);
}

bool ListedFiles::holds(const QString &path) const
{
    QPair<quint64, quint64> id;
    return !m_files.isEmpty() && identity(path, &id) && m_files.contains(id);
}

FsError ListedFiles::guard(const QString &destination) const
{
    if (holds(destination))
        return {err::FileExists, errorDescription(err::FileExists)};
    return {};
}

FsError ListedFiles::copy(FileSystem &fs, const QString &source, const QString &destination) const
{
    if (FsError e = guard(destination))
        return e;
    return fs.copyFile(source, destination);
}

}  // namespace gal
