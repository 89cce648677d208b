#pragma once

#include "platform/form_controls.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace gal {

// The window's controls as plain values, for the commands run from the command line: the
// boxes hold what the options say, as if typed, and the buttons keep the states the
// commands give them. Every button starts enabled; the caller sets the window's start.
class TerminalForm : public FormControls {
public:
    QString text(TextBox box) const override { return m_texts.value(box); }
    void setText(TextBox box, const QString &text) override { m_texts[box] = text; }
    bool isEnabled(Button button) const override { return !m_disabled.contains(button); }
    void setEnabled(Button button, bool enabled) override;
    bool upperCase() const override { return upper; }
    bool check1() const override { return withoutBackground; }
    bool check2() const override { return withoutTitle; }
    int listCount() const override { return int(m_list.size()); }
    QString listText(int index) const override { return m_list.value(index); }
    void listAppend(const QString &text) override { m_list.append(text); }
    void listAppend(const QString &folder, QStringView name) override { m_list.append(folder + name.toString()); }
    void listRemove(int index) override;
    void listClear() override { listReplace({}); }
    bool listSelected(int index) const override { return m_selected.contains(index); }
    void listSetSelected(int index, bool selected) override;
    void listSetAllSelected(bool selected) override;
    int listCurrentIndex() const override { return -1; }
    QStringList listEntries() const override { return m_list; }
    void listReplace(const QStringList &entries) override;
    void lockForBuild(bool) override {}

    bool upper = false;  // Option1 "Maiuscole" instead of Option2
    bool withoutBackground = false;  // Check1
    bool withoutTitle = false;  // Check2

private:
    QMap<TextBox, QString> m_texts;
    QSet<Button> m_disabled;
    QStringList m_list;
    QSet<int> m_selected;
};

}  // namespace gal
