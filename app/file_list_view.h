#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <QPersistentModelIndex>

#include <functional>

namespace gal {

class Events;
class FileListModel;
class ProgressModel;

// The file list as a list box shows it: one line per entry, every line as high as the
// others and as wide as the list. Where a line lies is worked out from its row alone, so
// that adding rows, scrolling and painting cost the same in a list of ten entries or of
// millions; the view keeps nothing per row. Assistive technology sees a list of the rows.
class FileListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit FileListView(FileListModel *model, QWidget *parent = nullptr);
    ~FileListView() override;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;

    int rowHeight() const { return m_rowHeight; }
    // What assistive technology sees of a row, made when it is first asked for.
    QAccessibleInterface *accessibleRow(int row);

    // The context menu's sorts: the window shows their progress and keeps its commands
    // from running meanwhile (`lock`).
    struct SortSupport {
        ProgressModel *progress = nullptr;
        Events *events = nullptr;
        std::function<void(bool locked)> lock;
    };
    void setSortSupport(SortSupport support) { m_sort = std::move(support); }
    enum class Sort { ByDateTaken, ByName, Reversed };
    void sortList(Sort order);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    int rows() const;
    int topRow() const;
    int visibleRows() const;  // rows that fit whole
    // The row at a height of the viewport, counted from the first row; may lie outside.
    qint64 rowAt(int y) const;
    QRect rowRect(int row) const;
    void measureRowHeight();
    void widenTo(int width);
    void contentsChanged();

    FileListModel *m_list;
    int m_rowHeight = 1;
    int m_contentWidth = 0;  // the widest text measured so far, with its margins
    int m_measuredRow = -1;  // the longest entry whose width is in m_contentWidth
    QPersistentModelIndex m_hover;
    QHash<int, QAccessible::Id> m_accessibleRows;
    SortSupport m_sort;
    bool m_sorting = false;
};

}  // namespace gal
