#pragma once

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

    int count() const { return int(m_rows.size()); }
    const QString &at(int row) const { return m_rows.at(row); }
    const QStringList &entries() const { return m_rows; }

    void append(const QString &text);
    void removeAt(int row);
    void replace(const QStringList &rows);
    // Shows the gathered appends to the view now.
    void flush();

private:
    QStringList m_rows;
    int m_shown = 0;
    bool m_flushQueued = false;
};

}  // namespace gal
