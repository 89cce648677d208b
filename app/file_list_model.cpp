/*
 * Keeps two counts that may differ: the entries stored and the rows announced to the view. Appends
 * raise the first, and one queued flush brings the second level; a removal flushes beforehand, and
 * a replacement resets the model. The row with the longest text is tracked along the way.
 */
#include "app/file_list_model.h"

#include "platform/native_path.h"

#include <QMetaObject>

namespace gal {

int FileListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown)
        return {};
    return shown(index.row());
}

QString FileListModel::shown(int row) const
{
    // The entry keeps the bytes of a name that is not UTF-8; the row shows them readably.
    return shownPath(m_entries.at(row));
}

QStringList FileListModel::entries() const
{
    QStringList all;
    all.reserve(count());
    for (int row = 0; row < count(); ++row)
        all.append(m_entries.at(row));
    return all;
}

void FileListModel::append(const QString &text)
{
    m_entries.append(text);
    appended();
}

void FileListModel::append(const QString &folder, QStringView name)
{
    m_entries.append(folder, name);
    appended();
}

void FileListModel::noteLength(int row)
{
    const qsizetype length = m_entries.length(row);
    // A tie keeps the earlier row. A negative m_longest starts the search afresh, whatever length
    // is left over.
    if (m_longest < 0 || length > m_longestLength) {
        m_longest = row;
        m_longestLength = length;
    }
}

void FileListModel::appended()
{
    noteLength(count() - 1);
    // One queued call serves a burst: 1000 appends to an empty list give one insertion of rows 0
    // to 999.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &FileListModel::flush, Qt::QueuedConnection);
    }
}

void FileListModel::flush()
{
    m_flushQueued = false;
    if (m_shown < count()) {
        beginInsertRows(QModelIndex(), m_shown, count() - 1);
        m_shown = count();
        endInsertRows();
    }
}

void FileListModel::removeAt(int row)
{
    // The view must know every stored row before one is taken away.
    flush();
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    m_shown = count();
    // If the longest row goes, all lengths are compared again; if an earlier row goes, its number
    // drops by one.
    if (row == m_longest) {
        m_longest = -1;
        for (int r = 0; r < count(); ++r)
            noteLength(r);
    } else if (row < m_longest) {
        --m_longest;
    }
    endRemoveRows();
}

void FileListModel::replace(const QStringList &rows)
{
    beginResetModel();
    m_entries.clear();
    m_longest = -1;
    for (const QString &text : rows) {
        m_entries.append(text);
        noteLength(count() - 1);
    }
    m_shown = count();
    endResetModel();
}

}  // namespace gal
