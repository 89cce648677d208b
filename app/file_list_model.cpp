#include "file_list_model.h"

#include "native_path.h"

#include <QMetaObject>

namespace gal {

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown)
        return {};
    // The entry keeps the bytes of a name that is not UTF-8; the row shows them readably.
    return shownPath(m_rows.at(index.row()));
}

void FileListModel::append(const QString &text)
{
    m_rows.append(text);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &FileListModel::flush, Qt::QueuedConnection);
    }
}

void FileListModel::flush()
{
    m_flushQueued = false;
    if (m_shown < m_rows.size()) {
        beginInsertRows(QModelIndex(), m_shown, int(m_rows.size()) - 1);
        m_shown = int(m_rows.size());
        endInsertRows();
    }
}

void FileListModel::removeAt(int row)
{
    flush();
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_shown = int(m_rows.size());
    endRemoveRows();
}

void FileListModel::replace(const QStringList &rows)
{
    beginResetModel();
    m_rows = rows;
    m_shown = int(m_rows.size());
    endResetModel();
}

}  // namespace gal
