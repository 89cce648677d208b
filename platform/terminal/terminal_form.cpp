/*
 * Keeps the form's state in plain containers: a button is recorded only while disabled, and the
 * selection is a set of row indexes that has to follow every change of the list.
 */
#include "platform/terminal/terminal_form.h"

namespace gal {

void TerminalForm::setEnabled(Button button, bool enabled)
{
    if (enabled)
        m_disabled.remove(button);
    else
        m_disabled.insert(button);
}

void TerminalForm::listRemove(int index)
{
    m_list.removeAt(index);
    // Rows below the removed one move up: with 1, 3 and 4 selected, removing 3 leaves 1 and 3.
    QSet<int> after;
    for (int i : std::as_const(m_selected))
        if (i != index)
            after.insert(i > index ? i - 1 : i);
    m_selected = after;
}

void TerminalForm::listSetSelected(int index, bool selected)
{
    if (selected)
        m_selected.insert(index);
    else
        m_selected.remove(index);
}

void TerminalForm::listSetAllSelected(bool selected)
{
    m_selected.clear();
    for (int i = 0; selected && i < m_list.size(); ++i)
        m_selected.insert(i);
}

void TerminalForm::listReplace(const QStringList &entries)
{
    m_list = entries;
    m_selected.clear();
}

}  // namespace gal
