#include "medialist/list_commands.h"

#include "platform/text_rules.h"

namespace gal {

namespace {

// Up to this many entries the page gets one image per row.
constexpr int fewEntries = 54;

QString cannotRead(const QString &folder, const FsError &e)
{
    return QStringLiteral("Impossibile leggere la cartella ") + folder + QStringLiteral("\r\rERR=") + errText(e);
}

}  // namespace

void ListCommands::cmdCONFERMA_Click()
{
    // The button is disabled during a scan; this also holds against a call from elsewhere.
    if (m_scanning)
        return;
    if (m_form.text(TextBox::txtESTENSIONE).contains(u'.')) {
        m_platform.messages.beep();
        m_platform.messages.showOk(QStringLiteral("Indicare solo l'estensione dei files da cercare !!!"));
        return;
    }
    m_scanning = true;
    m_platform.cursor.setBusy(true);
    m_form.setEnabled(Button::cmdCONFERMA, false);

    QString inputFolder = trimBlanks(m_form.text(TextBox::txtPATH_RICERCA));
    if (inputFolder.isEmpty())
        inputFolder = m_platform.fs.homeFolder();
    // "/foto/*.*" and "/foto/*" mean the folder /foto/.
    while (inputFolder.right(3).contains(u'*'))
        inputFolder.chop(1);
    // Entries are absolute: a build makes another folder current before it reads them.
    if (!inputFolder.isEmpty())
        inputFolder = m_platform.fs.absolute(inputFolder);

    m_platform.progress.scanStarted();
    Legge_Dir(inputFolder);
    m_platform.progress.scanEnded();

    auto finish = [this] {
        m_form.setEnabled(Button::cmdCONFERMA, true);
        m_platform.cursor.setBusy(false);
        m_scanning = false;
    };
    if (m_stopped) {
        // The program is ending: nothing more to tell the user.
        finish();
        return;
    }
    if (m_startFailure) {
        // The normal pointer first: the user is to answer the message.
        finish();
        m_platform.messages.beep();
        m_platform.messages.showOk(cannotRead(m_startFolder, m_startFailure));
        return;
    }

    const int count = m_form.listCount();
    m_form.setText(TextBox::txtNUM_FILE, QString::number(count));
    if (count > 0)
        m_form.setEnabled(Button::Command1, true);
    m_form.setText(TextBox::txtMAX_PER_RIGA,
                   count > fewEntries ? m_platform.screen.cellsPerRow() : QStringLiteral("1"));
    m_platform.messages.beep();
    finish();
    tellUnreadable();
}

// A folder whose files are missing from the list is not passed over in silence; one box
// tells of them all, so that a tree of many closed folders asks for one click.
void ListCommands::tellUnreadable()
{
    if (m_unreadable.isEmpty())
        return;
    constexpr int shown = 10;
    QString text;
    if (m_unreadable.size() == 1) {
        text = cannotRead(m_unreadable.first().first, m_unreadable.first().second);
    } else {
        text = QStringLiteral("Impossibile leggere ") + QString::number(m_unreadable.size())
            + QStringLiteral(" cartelle, i loro files non sono in elenco:\r");
        for (qsizetype i = 0; i < m_unreadable.size() && i < shown; ++i)
            text += QStringLiteral("\r") + m_unreadable.at(i).first + QStringLiteral("  ERR=")
                + errText(m_unreadable.at(i).second);
        if (m_unreadable.size() > shown)
            text += QStringLiteral("\r... e altre ") + QString::number(m_unreadable.size() - shown);
    }
    m_unreadable.clear();
    m_platform.messages.beep();
    m_platform.messages.showOk(text);
}

void ListCommands::cmdIns_File_Click()
{
    const QString picked = pickInInputFolder(m_form, m_platform, m_state.Path_Corrente, Pick::File);
    if (!m_platform.events.process())
        return;
    if (trimBlanks(picked).isEmpty())
        return;
    m_form.listAppend(picked);
    const int count = m_form.listCount();
    m_form.setText(TextBox::txtNUM_FILE, QString::number(count));
    if (count > 0) {
        m_form.setEnabled(Button::Command1, true);
        m_form.setEnabled(Button::Command5, true);
    }
}

void ListCommands::cmdCANC_FILE_Click()
{
    m_state.N_Elenco = m_form.listCount();
    if (m_state.N_Elenco == 0)
        return;

    QStringList Nomi_Tenuti;
    int selected = 0;
    for (int i = 0; i < m_state.N_Elenco; ++i) {
        if (m_form.listSelected(i))
            ++selected;
        else
            Nomi_Tenuti.append(m_form.listText(i));
    }

    if (selected == 1) {
        const int current = m_form.listCurrentIndex();
        if (current < 0) {
            m_platform.messages.beep();
            m_platform.messages.showOk(QStringLiteral("SELEZIONARE UN FILE IN ELENCO tra i possibili ") + u' '
                                       + QString::number(m_state.N_Elenco) + QStringLiteral(" files !!!"));
            return;
        }
        // The entry named in the question is the one removed.
        const QString entry = m_form.listText(current);
        if (m_platform.messages.askYesNo(QStringLiteral("Confermi la cancellazione di ") + entry
                                         + QStringLiteral(" dal solo elenco (S/N) ")))
            if (m_form.listText(current) == entry)
                m_form.listRemove(current);
        return;
    }
    m_form.listReplace(Nomi_Tenuti);
}

void ListCommands::Command2_Click() { m_form.listClear(); }

void ListCommands::Option3_Click(int index) { m_form.listSetAllSelected(index == 0); }

}  // namespace gal
