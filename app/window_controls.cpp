/*
 * Gives the commands the window's widgets by identifier and row number. The widgets are looked up
 * once, in the constructor, so they must already exist and bear their names. List contents go to
 * the model; the calls that read or change the selection flush the model first and then use the
 * view's selection model. The enabled states and the build lock work together: during a lock a
 * change to a locked button goes to its saved state and takes effect at the last release. Focus
 * lost by disabling is remembered and can be given back.
 */
#include "app/window_controls.h"

#include "app/file_list_model.h"
#include "app/file_list_view.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>

#include <utility>

namespace gal {

namespace {

// The controls of one kind, in the order of their enumerators, found by their names.
template <typename Widget, typename Id> QList<Widget *> byName(const QWidget &window)
{
    // The enumerator's name is the widget's object name and its value the place in the list. The
    // values must therefore run from 0 without gaps, as box() and button() use them as indexes.
    const QMetaEnum ids = QMetaEnum::fromType<Id>();
    QList<Widget *> found;
    for (int i = 0; i < ids.keyCount(); ++i) {
        Q_ASSERT(ids.value(i) == i);
        found.append(window.findChild<Widget *>(QLatin1StringView(ids.key(i))));
        Q_ASSERT(found.last());
    }
    return found;
}

}  // namespace

WindowControls::WindowControls(QWidget &window, FileListModel &list, FileListView &listView, QList<QWidget *> unlocked)
    : m_window(window), m_list(list), m_listView(listView), m_unlocked(std::move(unlocked)),
      m_boxes(byName<QLineEdit, TextBox>(window)), m_buttons(byName<QPushButton, Button>(window)),
      m_upperCase(window.findChild<QAbstractButton *>(QStringLiteral("Option1"))),
      m_check1(window.findChild<QAbstractButton *>(QStringLiteral("Check1"))),
      m_check2(window.findChild<QAbstractButton *>(QStringLiteral("Check2")))
{
}

QString WindowControls::text(TextBox id) const { return box(id)->text(); }
void WindowControls::setText(TextBox id, const QString &text) { box(id)->setText(text); }

bool WindowControls::isEnabled(Button id) const
{
    // A command locked by a running build keeps, and reports, the state it will get back.
    if (m_lockDepth > 0)
        for (const auto &saved : m_lockedStates)
            if (saved.first == button(id))
                return saved.second;
    return button(id)->isEnabled();
}

void WindowControls::setEnabled(Button id, bool enabled)
{
    // The saved states hold the window's direct children that the lock disabled. A button not
    // among them falls through and is changed at once.
    if (m_lockDepth > 0)
        for (auto &saved : m_lockedStates)
            if (saved.first == button(id)) {
                // The widget itself stays disabled until the lock ends.
                saved.second = enabled;
                return;
            }
    // Read before the change, since disabling the button already moves the focus on.
    QWidget *const had = m_window.focusWidget();
    button(id)->setEnabled(enabled);
    if (!enabled && had == button(id))
        focusParked(had);
    else if (enabled)
        giveFocusBack(button(id));
}

// Qt hands the focus of a disabled control to the next one in the tab order: the scan
// button would leave it on the build button, a build on F I N E, where Space starts a
// build or ends the program. The focus goes back unless the user has moved it meanwhile.
void WindowControls::focusParked(QWidget *owner)
{
    // If A had the focus and Qt moved it to B, the owner is A and the parking place B. Enabling A
    // brings the focus back only if it is still on B.
    m_focusOwner = owner;
    m_focusParking = m_window.focusWidget();
}

void WindowControls::giveFocusBack(QWidget *enabled)
{
    if (!m_focusOwner || m_focusOwner != enabled)
        return;
    // The owner may still be disabled here, when the lock ends and its saved state was false. The
    // pair is cleared either way, so one loss gives the focus back at most once.
    if (m_window.focusWidget() == m_focusParking && enabled->isEnabled())
        enabled->setFocus(Qt::OtherFocusReason);
    m_focusOwner.clear();
    m_focusParking.clear();
}

bool WindowControls::upperCase() const { return m_upperCase->isChecked(); }
bool WindowControls::check1() const { return m_check1->isChecked(); }
bool WindowControls::check2() const { return m_check2->isChecked(); }

int WindowControls::listCount() const { return m_list.count(); }
QString WindowControls::listText(int index) const
{
    // An index out of range gives an empty text, so callers need not check it first.
    return index >= 0 && index < m_list.count() ? m_list.at(index) : QString();
}
void WindowControls::listAppend(const QString &text) { m_list.append(text); }
void WindowControls::listAppend(const QString &folder, QStringView name) { m_list.append(folder, name); }
void WindowControls::listRemove(int index) { m_list.removeAt(index); }
void WindowControls::listClear() { m_list.replace({}); }

bool WindowControls::listSelected(int index) const
{
    m_list.flush();
    return m_listView.selectionModel()->isSelected(m_list.index(index));
}

void WindowControls::listSetSelected(int index, bool selected)
{
    m_list.flush();
    // Without a clearing flag, the other rows keep their selection.
    m_listView.selectionModel()->select(m_list.index(index),
                                        selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void WindowControls::listSetAllSelected(bool selected)
{
    m_list.flush();
    if (!selected) {
        m_listView.selectionModel()->clearSelection();
        return;
    }
    // One range from the first row to the last, in a single selection change. An empty list has no
    // last row to name.
    if (m_list.count() > 0)
        m_listView.selectionModel()->select(QItemSelection(m_list.index(0), m_list.index(m_list.count() - 1)),
                                            QItemSelectionModel::Select);
}

int WindowControls::listCurrentIndex() const
{
    const QModelIndex current = m_listView.selectionModel()->currentIndex();
    // -1 when no row is current.
    return current.isValid() ? current.row() : -1;
}

QStringList WindowControls::listEntries() const { return m_list.entries(); }
void WindowControls::listReplace(const QStringList &entries) { m_list.replace(entries); }

void WindowControls::lockForBuild(bool locked)
{
    if (locked) {
        // Locks nest: lock, lock, release, release takes the depth through 1, 2, 1, 0, and only
        // the first and the last touch the widgets. A release without a lock is ignored.
        if (m_lockDepth++ > 0)
            return;
        QWidget *const had = m_window.focusWidget();
        // Direct children are enough, as Qt disables what lies inside a disabled widget along with
        // it.
        for (QWidget *child : m_window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (m_unlocked.contains(child))
                continue;
            // The state is saved before the widget is disabled, so a control that was already off
            // stays off after the build.
            m_lockedStates.append({child, child->isEnabled()});
            child->setEnabled(false);
        }
        if (had && had != m_window.focusWidget())
            focusParked(had);
    } else if (m_lockDepth > 0 && --m_lockDepth == 0) {
        // The saved list is emptied first, so the next lock starts with a fresh one.
        const auto saved = std::exchange(m_lockedStates, {});
        for (const auto &s : saved)
            s.first->setEnabled(s.second);
        // Comes after all states are back, because a control that is still disabled cannot take
        // the focus.
        if (m_focusOwner)
            giveFocusBack(m_focusOwner);
    }
}

}  // namespace gal
