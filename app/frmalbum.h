#pragma once

#include "form_controls.h"
#include "platform.h"
#include "shared_state.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gal {

class BuildCommand;
class FileListModel;
class FileListView;
class ListCommands;
class ProgressPanel;

// The main window. Every control carries its designer name as objectName; members of a
// control array are named with their index after an underscore (Label6_4, Option3_0).
class frmALBUM : public QWidget, public FormControls {
    Q_OBJECT
public:
    frmALBUM(SharedState &state, Platform &platform, QWidget *parent = nullptr);
    ~frmALBUM() override;

    // Click handlers, one per command of the window.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void cmdCONFERMA_Click();
    void cmdIns_File_Click();
    void cmdCANC_FILE_Click();
    void cmdFINE_Click();
    void Check1_Click();
    void Option3_Click(int index);

    // The folder scan, on the window's list.
    void Legge_Dir(const QString &Path_Ricerca);
    int Livello() const;

    SharedState &state() { return m_state; }

    // FormControls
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void createControls();
    void nameForScreenReaders();
    QLineEdit *box(TextBox box) const;
    QPushButton *button(Button button) const;
    // Every command of the window begins here: the summary of the last work goes.
    void commandStarted();
    void focusParked(QWidget *owner);
    void giveFocusBack(QWidget *enabled);

    SharedState &m_state;
    Platform &m_platform;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<BuildCommand> m_buildCommand;

    QLineEdit *m_boxes[6] = {};
    QPushButton *m_buttons[10] = {};
    FileListView *List1 = nullptr;
    FileListModel *m_list = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3[2] = {};
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    ProgressPanel *m_progress = nullptr;

    int m_lockDepth = 0;
    QList<QPair<QWidget *, bool>> m_lockedStates;
    // A control that had the keyboard focus when it was disabled, and the control that
    // Qt moved the focus to.
    QPointer<QWidget> m_focusOwner;
    QPointer<QWidget> m_focusParking;
};

}  // namespace gal
