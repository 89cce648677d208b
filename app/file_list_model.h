#pragma once

#include "app/list_entries.h"

#include <QAbstractListModel>
#include <QStringList>

namespace gal {

// The entries of the file list. Appends are gathered and shown to the view in one
// insertion when the window next handles its events, so that a scan of many thousand
// files does not pay for a view update per entry.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int count() const { return int(m_entries.size()); }
    QString at(int row) const { return m_entries.at(row); }
    // The entry as its row shows it (bytes that are not UTF-8 readable).
    QString shown(int row) const;
    QStringList entries() const;
    // The row with the longest text, -1 for an empty list: what the view measures for
    // its width.
    int longestRow() const { return m_longest; }

    void append(const QString &text);
    void append(const QString &folder, QStringView name);
    void removeAt(int row);
    void replace(const QStringList &rows);
    // Shows the gathered appends to the view now.
    void flush();

private:
    void noteLength(int row);
    void appended();

    ListEntries m_entries;
    int m_shown = 0;
    int m_longest = -1;
    qsizetype m_longestLength = 0;
    bool m_flushQueued = false;
};

}  // namespace gal
