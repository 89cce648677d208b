#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace gal {

// The controls of the main window that the commands read and write, as seen from the
// libraries that must not know the widgets. Each is named as the window names its
// control, which finds it by that name (QMetaEnum).
namespace form {
Q_NAMESPACE
enum class TextBox { txtPATH_RICERCA, txtESTENSIONE, txtNOME_FILE_HTM, txtMAX_PER_RIGA, txtMAX_N_FILES, txtNUM_FILE };
Q_ENUM_NS(TextBox)
enum class Button {
    Command1,
    Command2,
    Command3,
    Command5,
    Command6,
    Command7,
    cmdCONFERMA,
    cmdIns_File,
    cmdCANC_FILE,
    cmdFINE
};
Q_ENUM_NS(Button)
}  // namespace form
using form::Button;
using form::TextBox;

class FormControls {
public:
    virtual ~FormControls() = default;

    virtual QString text(TextBox box) const = 0;
    virtual void setText(TextBox box, const QString &text) = 0;
    virtual bool isEnabled(Button button) const = 0;
    virtual void setEnabled(Button button, bool enabled) = 0;

    // Option1 "Maiuscole" is selected: read afresh at every use.
    virtual bool upperCase() const = 0;
    virtual bool check1() const = 0;  // "Elimino sfondo"
    virtual bool check2() const = 0;  // "Elimino titolo"

    // List1, entries numbered from 0.
    virtual int listCount() const = 0;
    virtual QString listText(int index) const = 0;
    virtual void listAppend(const QString &text) = 0;
    // Appends folder + name; the list keeps one folder once for all the entries in it.
    virtual void listAppend(const QString &folder, QStringView name) = 0;
    virtual void listRemove(int index) = 0;
    virtual void listClear() = 0;
    virtual bool listSelected(int index) const = 0;
    virtual void listSetSelected(int index, bool selected) = 0;
    virtual void listSetAllSelected(bool selected) = 0;
    virtual int listCurrentIndex() const = 0;  // -1 when there is none
    virtual QStringList listEntries() const = 0;
    // Replaces the whole list; nothing selected and no current entry afterwards.
    virtual void listReplace(const QStringList &entries) = 0;

    // While a build runs every command and setting is locked except the exit; the locks
    // nest and restore the states they found.
    virtual void lockForBuild(bool locked) = 0;
};

}  // namespace gal
