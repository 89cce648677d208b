/*
 * List and button changes of the fake form, which keep the selection and the current row pointing
 * at the right entries when the list changes.
 */
#include "tests/fakes/fake_form.h"

namespace gal {

void FakeForm::setEnabled(Button button, bool enabled)
{
    if (enabled)
        disabled.remove(button);
    else
        disabled.insert(button);
}

void FakeForm::listRemove(int index)
{
    list.removeAt(index);
    // Rows behind the removed one move up, so their selected indexes drop by one: removing 2 from
    // a selection of 1, 2 and 4 leaves 1 and 3.
    QSet<int> after;
    for (int i : std::as_const(selected))
        if (i != index)
            after.insert(i > index ? i - 1 : i);
    selected = after;
    if (current == index)
        current = -1;
    else if (current > index)
        --current;
}

void FakeForm::listSetSelected(int index, bool on)
{
    if (on)
        selected.insert(index);
    else
        selected.remove(index);
}

void FakeForm::listSetAllSelected(bool on)
{
    selected.clear();
    for (int i = 0; on && i < list.size(); ++i)
        selected.insert(i);
}

void FakeForm::listReplace(const QStringList &entries)
{
    list = entries;
    selected.clear();
    current = -1;
}

}  // namespace gal
