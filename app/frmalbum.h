#pragma once

#include "app/window_layout.h"
#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

#include <QWidget>
#include <memory>

class QAbstractButton;

namespace gal {

class BuildCommand;
class FileListModel;
class FileListView;
class ListCommands;
class ProgressPanel;
class WindowControls;

// The main window, built from its table (window_layout.h). Every control carries its
// designer name as objectName; members of a control array are named with their index
// after an underscore (Label6_4, Option3_0).
class frmALBUM : public QWidget {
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
    // The controls as the commands read and write them.
    FormControls &controls();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    // Makes the controls of the window's table, with their order for the Tab key and what
    // they say to a screen reader.
    void createControls();
    QWidget *createControl(const layout::Control &control);
    void connectCommands();
    QAbstractButton *button(QStringView name) const;
    // Every command of the window begins here: the summary of the last work goes.
    void commandStarted();

    SharedState &m_state;
    Platform &m_platform;
    FileListModel *m_list = nullptr;
    FileListView *m_listView = nullptr;
    ProgressPanel *m_progress = nullptr;
    std::unique_ptr<WindowControls> m_controls;
    std::unique_ptr<ListCommands> m_listCommands;
    std::unique_ptr<BuildCommand> m_buildCommand;
};

}  // namespace gal
