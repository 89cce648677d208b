/*
 * Draws a list of equally high rows by arithmetic: the vertical scroll bar counts rows, and hit
 * testing, rectangles and painting follow from its value and m_rowHeight. The content width starts
 * from the longest entry and grows as wider rows are painted. Insertions, removals and resets of
 * the model lead to new scroll ranges. Assistive technology gets an interface for a row when it
 * asks, dropped again when rows may have moved. The context menu reorders the model, and the sort
 * by date keeps events running while the dates are read.
 */
#include "app/file_list_view.h"

#include "app/file_list_model.h"
#include "app/list_sort.h"
#include "platform/progress.h"
#include "platform/ui_services.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHoverEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace gal {

namespace {

// A row of the list, for assistive technology: its text, whether it is selected or the
// current one, where it is on the screen; its actions select it alone (Press) or add it
// to the selection and take it out again (Toggle), as a click and a Ctrl+click do.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(FileListView *view, int row) : m_view(view), m_row(row) {}

    int row() const { return m_row; }
    const FileListView *view() const { return m_view; }

    // An assistive client may hold this object after the list has shrunk or the view has gone, so
    // text, rect, state and doAction ask here before they build an index. The QPointer turns null
    // with the view.
    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? index().data().toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(index());
        // visualRect speaks in viewport coordinates, while accessibility expects those of the
        // screen.
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = s.multiSelectable = s.extSelectable = s.focusable = true;
        s.selected = m_view->selectionModel()->isSelected(index());
        s.focused = m_view->hasFocus() && m_view->currentIndex() == index();
        s.offscreen = !m_view->viewport()->rect().intersects(m_view->visualRect(index()));
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The class has two bases and the caller receives a bare void pointer, so the cast to the
        // action base must be made here.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        QItemSelectionModel *selection = m_view->selectionModel();
        // Both actions also make the row the current one. ClearAndSelect drops the rest of the
        // selection, Toggle leaves it alone.
        if (action == pressAction())
            selection->setCurrentIndex(index(), QItemSelectionModel::ClearAndSelect);
        else if (action == toggleAction())
            selection->setCurrentIndex(index(), QItemSelectionModel::Toggle);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<FileListView> m_view;
    int m_row;
};

// The list itself: its rows are its children.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(FileListView *view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return list()->model()->rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        // The range is checked here because accessibleRow would register an interface for whatever
        // number it is given.
        return index >= 0 && index < childCount() ? list()->accessibleRow(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        // A row of another list, or one past the end of the model, is no child of this list.
        return row && row->view() == list() && row->isValid() ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? list()->accessibleRow(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return current.isValid() ? list()->accessibleRow(current.row()) : nullptr;
    }

private:
    FileListView *list() const { return static_cast<FileListView *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &key, QObject *object)
{
    // Qt asks with the class names up the inheritance chain, so the key is compared first; a null
    // answer lets other factories try.
    if (key == QLatin1String(FileListView::staticMetaObject.className()))
        if (auto *view = qobject_cast<FileListView *>(object))
            return new ListAccessible(view);
    return nullptr;
}

}  // namespace

FileListView::FileListView(FileListModel *model, QWidget *parent) : QAbstractItemView(parent), m_list(model)
{
    // The static initialiser runs once, so several lists in one process do not install the factory
    // again.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setModel(model);
    // Per item, the bar's value is a row number, which topRow() relies on.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // Without this attribute the viewport would not get the hover events that viewportEvent
    // handles.
    viewport()->setAttribute(Qt::WA_Hover);
    measureRowHeight();
    // The base class has a virtual only for rows about to be removed, while the scroll range needs
    // the count after the removal.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FileListView::contentsChanged);
}

FileListView::~FileListView()
{
    for (const QAccessible::Id id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(id);
}

int FileListView::rows() const { return m_list->rowCount(); }

int FileListView::topRow() const { return verticalScrollBar()->value(); }

// Counts the whole rows that fit: 105 pixels with rows of 20 give 5. At least 1, so that a page
// step still moves in a tiny viewport.
int FileListView::visibleRows() const { return std::max(1, viewport()->height() / m_rowHeight); }

qint64 FileListView::rowAt(int y) const
{
    // Integer division rounds toward zero, so a negative y is shifted to round down. With rows of
    // 20, y = -1 gives -20 / 20 = -1, the row just above the top, and y = -21 gives -40 / 20 = -2.
    const qint64 offset = y >= 0 ? y / m_rowHeight : (qint64(y) - m_rowHeight + 1) / m_rowHeight;
    return topRow() + offset;
}

QRect FileListView::rowRect(int row) const
{
    // Far rows can lie beyond the range of int: 120,000,000 rows of 20 pixels make 2,400,000,000.
    // The product is therefore taken in 64 bits and clamped to 2^30 either way, which is still far
    // off the screen and leaves room to add the height.
    const qint64 y = qint64(row - topRow()) * m_rowHeight;
    const int clamped = int(std::clamp<qint64>(y, -(qint64(1) << 30), qint64(1) << 30));
    // At least as wide as the viewport, so that selection and hover fill the line even when the
    // texts are short.
    return QRect(-horizontalOffset(), clamped, std::max(viewport()->width(), m_contentWidth), m_rowHeight);
}

QRect FileListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_list || index.row() >= rows())
        return {};
    return rowRect(index.row());
}

void FileListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= rows())
        return;
    const int row = index.row();
    const int visible = visibleRows();
    int top = topRow();
    switch (hint) {
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - visible + 1; break;
    case PositionAtCenter: top = row - visible / 2; break;
    // Moves by the least amount, and not at all for a row already in full view. With 5 rows
    // visible and row 0 on top, row 7 brings row 3 to the top (7 - 5 + 1).
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + visible)
            top = row - visible + 1;
        break;
    }
    // The scroll bar holds the value to its range, so a negative top near the start of the list
    // becomes 0.
    verticalScrollBar()->setValue(top);
}

QModelIndex FileListView::indexAt(const QPoint &point) const
{
    // A negative y is refused separately, because rowAt may then name a real row that is scrolled
    // off above. The x coordinate plays no part.
    const qint64 row = rowAt(point.y());
    if (point.y() < 0 || row >= rows())
        return {};
    return m_list->index(int(row));
}

QModelIndex FileListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rows();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, the first movement key lands on row 0 whatever its direction.
    if (!current.isValid())
        return m_list->index(0);
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious: --row; break;
    case MoveDown:
    case MoveNext: ++row; break;
    case MovePageUp: row -= visibleRows(); break;
    case MovePageDown: row += visibleRows(); break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = count - 1; break;
    case MoveLeft:
    case MoveRight: break;
    }
    // Steps past an end stop there: page up from row 3 with 5 rows visible gives -2, and so row 0.
    return m_list->index(std::clamp(row, 0, count - 1));
}

int FileListView::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, unlike the scroll bar's value, which counts rows.
int FileListView::verticalOffset() const { return topRow() * m_rowHeight; }

bool FileListView::isIndexHidden(const QModelIndex &) const { return false; }

void FileListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // Every row that the rectangle touches, whatever its horizontal extent.
    const QRect r = rect.normalized();
    const qint64 first = std::max<qint64>(rowAt(r.top()), 0);
    const qint64 last = std::min<qint64>(rowAt(r.bottom()), rows() - 1);
    QItemSelection selection;
    // A rectangle wholly below the last row leaves first above last. The empty selection is still
    // passed on, so a command that clears does clear.
    if (first <= last)
        selection.select(m_list->index(int(first)), m_list->index(int(last)));
    selectionModel()->select(selection, command);
}

QRegion FileListView::visualRegionForSelection(const QItemSelection &selection) const
{
    const int first = topRow();
    // One row more than visibleRows() takes in the row cut off at the bottom edge. Rows off the
    // screen are left out, so a huge selection costs at most one rectangle for a range.
    const int last = std::min(rows() - 1, first + visibleRows());
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += rowRect(top).united(rowRect(bottom));
    }
    return region;
}

void FileListView::measureRowHeight()
{
    // The height the item delegate gives a line of text in this font and style.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    // One height serves every row, and it is kept at 1 or more because rowAt and visibleRows
    // divide by it.
    m_rowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void FileListView::widenTo(int width)
{
    if (width <= m_contentWidth)
        return;
    // The width only grows until contentsChanged sets it back to 0, so the horizontal range does
    // not shrink when a wide row scrolls out of sight.
    m_contentWidth = width;
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
}

void FileListView::updateGeometries()
{
    const int visible = visibleRows();
    // The last position shows a full page: 30 rows with 5 visible give a range of 0 to 25.
    verticalScrollBar()->setRange(0, std::max(0, rows() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);

    // The longest entry gives the width; wider lines widen it when they are painted.
    const int longest = m_list->longestRow();
    // The text is measured only when another row has become the longest, as this method also runs
    // on resizes and insertions. Longest means most characters, which in a proportional font need
    // not be the widest.
    if (longest != m_measuredRow && longest >= 0) {
        m_measuredRow = longest;
        // The margin counts on both sides: 3 pixels from the style make 4 a side, 8 in all.
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        widenTo(fontMetrics().horizontalAdvance(m_list->shown(longest)) + 2 * margin);
    }
    // Set even when the content width is unchanged, since the viewport may have been resized.
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    QAbstractItemView::updateGeometries();
}

QAccessibleInterface *FileListView::accessibleRow(int row)
{
    auto found = m_accessibleRows.constFind(row);
    if (found != m_accessibleRows.constEnd())
        return QAccessible::accessibleInterface(found.value());
    // Registering hands the interface to Qt, which keeps it under the id until
    // deleteAccessibleInterface; only the id is stored here. The row is not checked, so callers
    // pass one that exists.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(new RowAccessible(this, row));
    m_accessibleRows.insert(row, id);
    return QAccessible::accessibleInterface(id);
}

void FileListView::contentsChanged()
{
    // Rows may have moved: their interfaces are made again when they are asked for.
    for (const QAccessible::Id id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleRows.clear();
    // Starting from 0 lets the list become narrower again. Forgetting the measured row forces a
    // new measurement even if the new longest entry has the same row number.
    m_contentWidth = 0;
    m_measuredRow = -1;
    updateGeometries();
    viewport()->update();
}

void FileListView::reset()
{
    // The base class drops the selection and the current row, so a sort, which replaces all the
    // rows, leaves nothing selected.
    QAbstractItemView::reset();
    contentsChanged();
}

// The vertical distance arrives in rows, not pixels, so the viewport is repainted rather than
// shifted.
void FileListView::scrollContentsBy(int, int) { viewport()->update(); }

void FileListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // Rows added below the visible part change only the scroll range, which spares repaints during
    // a long scan once the screen is full.
    if (start <= topRow() + visibleRows())
        viewport()->update();
}

void FileListView::paintEvent(QPaintEvent *event)
{
    const int count = rows();
    if (count == 0)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Only the rows that touch the exposed area are painted, so the cost does not grow with the
    // list.
    const int first = int(std::max<qint64>(rowAt(area.top()), 0));
    const int last = int(std::min<qint64>(rowAt(area.bottom()), count - 1));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One option object is reused for the rows. Each row starts again from this copy, or the
    // selected or focus mark of one row would pass on to the next.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_list->index(row);
        option.rect = rowRect(row);
        option.state = state;
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (state & QStyle::State_Enabled)
            option.palette.setCurrentColorGroup(QPalette::Normal);
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
        widest = std::max(widest, metrics.horizontalAdvance(m_list->shown(row)) + 2 * margin);
    }
    widenTo(widest);
}

bool FileListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex hovered = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (hovered != m_hover) {
            // Only the row left and the row entered are repainted. The old rectangle has to be
            // asked for before m_hover changes.
            viewport()->update(visualRect(m_hover));
            viewport()->update(visualRect(hovered));
            m_hover = hovered;
        }
        break;
    }
    case QEvent::HoverLeave:
        viewport()->update(visualRect(m_hover));
        m_hover = QModelIndex();
        break;
    default: break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void FileListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Without the focus check, a change of row made while the user is elsewhere would be announced
    // as focus moving to this list.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number is the row number, as ListAccessible::child expects it.
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void FileListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (QAccessible::isActive()) {
        // One event covers the whole change, so selecting thousands of rows does not send one for
        // each.
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
}

void FileListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The height comes first, because contentsChanged works out the scroll range from it.
        measureRowHeight();
        contentsChanged();
    }
    QAbstractItemView::changeEvent(event);
}

// The right button or the menu key: the orders of the list, which is the site's order.
void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    // Events are still handled while a sort by date waits, so the menu can be asked for again; a
    // second sort must not start inside the first.
    if (m_sorting)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menuOrdina"));
    QAction *byDate = menu.addAction(QStringLiteral("Ordina per data di scatto"));
    QAction *byName = menu.addAction(QStringLiteral("Ordina per nome"));
    QAction *reverse = menu.addAction(QStringLiteral("Inverti ordine"));
    // A list of one entry or none has no order to change.
    const bool any = m_list->count() > 1;
    for (QAction *a : {byDate, byName, reverse})
        a->setEnabled(any);
    QPoint at = event->globalPos();
    // From the keyboard the menu opens under the current row if that is on the screen, otherwise
    // at the viewport's top left corner.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        const QRect r = current.isValid() ? visualRect(current) : QRect();
        at = viewport()->mapToGlobal(r.isValid() && viewport()->rect().intersects(r) ? r.bottomLeft() : QPoint(0, 0));
    }
    // Closing the menu without a choice gives a null pointer, which matches none of the branches.
    QAction *chosen = menu.exec(at);
    if (chosen == byDate)
        sortList(Sort::ByDateTaken);
    else if (chosen == byName)
        sortList(Sort::ByName);
    else if (chosen == reverse)
        sortList(Sort::Reversed);
}

void FileListView::sortList(Sort order)
{
    const QStringList entries = m_list->entries();
    if (order == Sort::ByName) {
        m_list->replace(listsort::byName(entries));
        return;
    }
    if (order == Sort::Reversed) {
        m_list->replace(listsort::reversed(entries));
        return;
    }
    // The dates are read on worker threads; the window repaints, shows the progress in
    // its band and answers, with the commands that read the list held back.
    m_sorting = true;
    // The result will be built from the copy taken above, so an entry added during the wait would
    // be lost at replace(). The lock, the progress and the events are each optional.
    if (m_sort.lock)
        m_sort.lock(true);
    if (m_sort.progress)
        m_sort.progress->sortStarted(int(entries.size()));
    bool complete = false;
    {
        // The inner block ends the reader's life before the progress is closed and the commands
        // are released.
        listsort::DateReader reader(entries);
        // The window shows the locked commands and the progress before the first wait.
        for (;;) {
            if (m_sort.events && !m_sort.events->process()) {
                reader.cancel();  // the program is ending: the list stays as it was
                break;
            }
            // The wait is bounded so that events and progress get their turn between rounds. The
            // count is reported before leaving the loop, so the final one is shown too.
            complete = reader.waitUntilDone(20);
            if (m_sort.progress)
                m_sort.progress->sortRead(reader.done());
            if (complete)
                break;
        }
        if (complete)
            m_list->replace(listsort::byDate(entries, reader.dates()));
    }
    // Reached after a finished and after a cancelled reading alike, so the progress, the lock and
    // m_sorting are put back on both paths.
    if (m_sort.progress)
        m_sort.progress->sortEnded();
    if (m_sort.lock)
        m_sort.lock(false);
    m_sorting = false;
}

}  // namespace gal
