#pragma once

#include "platform/form_controls.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QWidget;

namespace gal {

class FileListModel;
class FileListView;

// The window's controls as the commands see them, on the widgets of the window: each text
// box and button found by its name. The widgets keep their own enabled state; a build's
// lock keeps, and reports, the state each command will get back.
class WindowControls : public FormControls {
public:
    // `unlocked` stay usable while a build runs: the exit and the progress.
    WindowControls(QWidget &window, FileListModel &list, FileListView &listView, QList<QWidget *> unlocked);

    QString text(TextBox box) const override;
    void setText(TextBox box, const QString &text) override;
    bool isEnabled(Button button) const override;
    void setEnabled(Button button, bool enabled) override;
    bool upperCase() const override;
    bool check1() const override;
    bool check2() const override;
    int listCount() const override;
    QString listText(int index) const override;
    void listAppend(const QString &text) override;
    void listAppend(const QString &folder, QStringView name) override;
    void listRemove(int index) override;
    void listClear() override;
    bool listSelected(int index) const override;
    void listSetSelected(int index, bool selected) override;
    void listSetAllSelected(bool selected) override;
    int listCurrentIndex() const override;
    QStringList listEntries() const override;
    void listReplace(const QStringList &entries) override;
    void lockForBuild(bool locked) override;

private:
    QLineEdit *box(TextBox box) const { return m_boxes.at(int(box)); }
    QPushButton *button(Button button) const { return m_buttons.at(int(button)); }
    void focusParked(QWidget *owner);
    void giveFocusBack(QWidget *enabled);

    QWidget &m_window;
    FileListModel &m_list;
    FileListView &m_listView;
    QList<QWidget *> m_unlocked;
    QList<QLineEdit *> m_boxes;  // by TextBox
    QList<QPushButton *> m_buttons;  // by Button
    QAbstractButton *m_upperCase;
    QAbstractButton *m_check1;
    QAbstractButton *m_check2;

    int m_lockDepth = 0;
    QList<QPair<QWidget *, bool>> m_lockedStates;
    // A control that had the keyboard focus when it was disabled, and the control that
    // Qt moved the focus to.
    QPointer<QWidget> m_focusOwner;
    QPointer<QWidget> m_focusParking;
};

}  // namespace gal
