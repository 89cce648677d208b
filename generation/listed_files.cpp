#include "listed_files.h"

#include "text_rules.h"

#include <QFileInfo>

namespace gal {

namespace {
// Links and "." or ".." resolved; empty for a path that leads nowhere.
QString resolved(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}
}  // namespace

ListedFiles::ListedFiles(const QStringList &entries)
{
    m_resolved.reserve(entries.size());
    for (const QString &entry : entries)
        if (!trimBlanks(entry).isEmpty())
            add(entry);
}

void ListedFiles::add(const QString &path)
{
    const QString r = resolved(path);
    if (!r.isEmpty())
        m_resolved.insert(r);
}

bool ListedFiles::holds(const QString &path) const
{
    if (m_resolved.isEmpty())
        return false;
    const QString r = resolved(path);
    return !r.isEmpty() && m_resolved.contains(r);
}

FsError ListedFiles::guard(const QString &dst) const
{
    if (holds(dst))
        return {err::FileExists, errorDescription(err::FileExists)};
    return {};
}

FsError ListedFiles::copy(FileSystem &fs, const QString &src, const QString &dst) const
{
    if (FsError e = guard(dst))
        return e;
    return fs.copyFile(src, dst);
}

}  // namespace gal
