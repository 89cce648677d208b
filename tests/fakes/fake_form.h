/*
 * A form held in plain containers, so that a command can be run and its effects read without
 * widgets. Commands go through the FormControls overrides, while a test may also set the public
 * fields directly. The list, the selection and the current row are separate fields tied by index,
 * so a test that changes the list directly must keep the other two in step.
 */
#pragma once

#include "platform/form_controls.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

namespace gal {

// The window's controls without the window: plain values that a test sets and reads, for
// commands driven where the widgets add nothing. Every button starts enabled.
class FakeForm : public FormControls {
public:
    // A box that was never set reads as empty text.
    QString text(TextBox box) const override { return texts.value(box); }
    void setText(TextBox box, const QString &text) override { texts[box] = text; }
    bool isEnabled(Button button) const override { return !disabled.contains(button); }
    void setEnabled(Button button, bool enabled) override;
    bool upperCase() const override { return upper; }
    bool check1() const override { return withoutBackground; }
    bool check2() const override { return withoutTitle; }
    int listCount() const override { return int(list.size()); }
    // An index outside the list gives empty text.
    QString listText(int index) const override { return list.value(index); }
    void listAppend(const QString &text) override { list.append(text); }
    void listAppend(const QString &folder, QStringView name) override { list.append(folder + name.toString()); }
    void listRemove(int index) override;
    void listClear() override { listReplace({}); }
    bool listSelected(int index) const override { return selected.contains(index); }
    void listSetSelected(int index, bool on) override;
    void listSetAllSelected(bool on) override;
    int listCurrentIndex() const override { return current; }
    QStringList listEntries() const override { return list; }
    void listReplace(const QStringList &entries) override;
    // Locks are counted, so a test can see that each lock was matched by an unlock: the depth is
    // then 0 again.
    void lockForBuild(bool locked) override { lockDepth += locked ? 1 : -1; }

    QMap<TextBox, QString> texts;
    QSet<Button> disabled;
    bool upper = false;
    bool withoutBackground = false;
    bool withoutTitle = false;
    QStringList list;
    QSet<int> selected;
    int current = -1;
    int lockDepth = 0;
};

}  // namespace gal
