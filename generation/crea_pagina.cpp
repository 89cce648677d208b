#include "album_naming.h"
#include "html_escape.h"
#include "page_run.h"
#include "text_rules.h"

#include <QDir>
#include <QFileInfo>

namespace gal {

namespace {

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool mediaKind(const QString &extension)
{
    static const QStringList kinds = {"HTM", "WAV", "MP3", "MID", "WMA", "AVI"};
    return kinds.contains(extension) || extension.startsWith(QStringLiteral("MP"));
}

}  // namespace

PageRun::PageRun(FormControls &form, SharedState &state, Platform &platform, ResourceSet &resources,
                 ListedFiles &listed)
    : m_form(form), m_state(state), m_platform(platform), m_resources(resources), m_listed(listed)
{
}

PageRun::~PageRun()
{
    closePage();
    if (m_busy)
        m_platform.cursor.setBusy(false);
}

double PageRun::maxFiles() const { return textValue(m_form.text(TextBox::txtMAX_N_FILES)); }
double PageRun::listedCount() const { return textValue(m_form.text(TextBox::txtNUM_FILE)); }

void PageRun::writeLine(const QByteArray &line)
{
    if (m_page)
        m_page->writeLine(line);
}

void PageRun::closePage()
{
    if (m_page) {
        m_page->close();
        m_page.reset();
    }
}

void PageRun::Crea_Pagina()
{
    closePage();
    m_requestedPage = m_state.Nome_Pagina;
    const bool goOn = presenceCheck(naming::menuTemplate) && existingPageCheck()
        && presenceCheck(naming::headerTemplate) && presenceCheck(naming::footerTemplate);
    if (goOn) {
        m_platform.cursor.setBusy(true);
        m_busy = true;
        if (createPage()) {
            writeLine(QByteArrayLiteral("<HTML>"));
            copyHeader();
            writeTableStart();
            placeEntries();
            writeLine(QByteArrayLiteral(" </tr>"));
            writeLine(QByteArrayLiteral("</table>"));
            writeLine(QByteArrayLiteral("</center></div>"));
            copyFooter();
        }
        closePage();
    }
    if (m_busy) {
        m_platform.cursor.setBusy(false);
        m_busy = false;
    }
    m_platform.messages.beep();
}

void PageRun::writeTableStart()
{
    // An index page needs no way back to itself; any other page links to the index.
    const QString index = naming::indexPage(upper());
    if (!m_requestedPage.contains(index))
        writeLine(QByteArrayLiteral("<H2><a href=\"") + index.toUtf8()
                  + QByteArrayLiteral("\" target=\"_top\"><p align=\"center\"><font color=\"#FFFF80\">"
                                      "<strong><em>Ritorna alla pagina iniziale</strong></em></font></p></a></H2>"));
    writeLine(QByteArrayLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"10\" width=\"130\">"));
    writeLine(QByteArrayLiteral("<tr>"));
    writeLine(QByteArrayLiteral(" "));
}

void PageRun::placeEntries()
{
    N_Celle = 0;
    N_Cartella = 1;
    Pos_Cartella = 0;
    Etichetta.clear();
    m_entries = m_form.listEntries();
    m_nonBlank.clear();
    const int last = qMin(m_state.Fine_Pagina, int(m_entries.size()));
    for (int p = qMax(m_state.Inizio_Pagina, 1); p <= last; ++p)
        if (!trimBlanks(m_entries.at(p - 1)).isEmpty())
            m_nonBlank.append(p - 1);
    m_current = -1;
    m_placed.clear();

    for (int p = m_state.Inizio_Pagina; p <= m_state.Fine_Pagina && !m_stopped; ++p)
        oneEntry(p);
    if (!m_stopped && Pos_Cartella > 0) {
        Ultima_Cartella = true;
        Chiudi_Cartella();
        Ultima_Cartella = false;
    }
}

void PageRun::oneEntry(int position)
{
    const QString listed = m_entries.value(position - 1);
    Voce = folderPart(listed) + inCase(fileNamePart(listed), upper());
    if (trimBlanks(Voce).isEmpty())
        return;
    ++m_current;
    renameListed(listed);
    Separa_Percorso();
    const QString &base = m_state.Path_Corrente;
    Sotto_Cartella = !base.isEmpty() && Cartella_Voce.size() > base.size() ? Cartella_Voce.mid(base.size()) : QString();
    Aggiungi_File_Cartella();
}

void PageRun::renameListed(const QString &listed)
{
    const PathKind kind = m_platform.fs.kind(listed);
    if (kind == PathKind::Folder)
        return;
    // The file is found under the name listed or, when an earlier build in either case
    // renamed it already, under the name that build gave it.
    QString actual = listed;
    if (kind == PathKind::Missing) {
        const QString name = fileNamePart(listed);
        for (const QString &renamed : {Voce, folderPart(listed) + inCase(name, !upper())})
            if (m_platform.fs.kind(renamed) == PathKind::File) {
                actual = renamed;
                break;
            }
    }
    // The file keeps the name it has where the new name belongs to another file.
    if (actual != Voce && m_platform.fs.rename(actual, Voce))
        Voce = actual;
}

void PageRun::Separa_Percorso()
{
    Nome_File = fileNamePart(Voce);
    Cartella_Voce = folderPart(Voce);
}

void PageRun::Apri_Cella()
{
    writeLine(QByteArrayLiteral("<td valign=\"Top\">"));
    writeLine(QByteArrayLiteral("  <table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\" 130\">"));
    writeLine(QByteArrayLiteral("  <tr>"));
    writeLine(QByteArrayLiteral("   <td background=\"") + naming::cellBackground(upper()).toUtf8()
              + QByteArrayLiteral("\" width=\"130\" height=\"30\">"));
    writeLine(QByteArrayLiteral("    <table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"130\" height=\"30\">"));
    writeLine(QByteArrayLiteral("     <tr>"));
    writeLine(QByteArrayLiteral("      <td><p align=\"center\">"));
}

void PageRun::Chiudi_Cella()
{
    writeLine(QByteArrayLiteral("      </td>"));
    writeLine(QByteArrayLiteral("     </tr>"));
    writeLine(QByteArrayLiteral("    </table>"));
    writeLine(QByteArrayLiteral("   </td>"));
    writeLine(QByteArrayLiteral("  </tr>"));
}

// The cell of an album folder, written once its first file has been copied (copyInFolder
// is that copy's path inside the album folder).
void PageRun::writeCell(const QString &copyInFolder)
{
    Apri_Cella();
    const qsizetype dot = Nome_File.lastIndexOf(u'.');
    Estensione = dot < 0 ? QString() : Nome_File.mid(dot + 1).toUpper();
    QString target;
    QByteArray text;
    if (mediaKind(Estensione)) {
        // The file itself where its path below the base folder leads to it from the page's
        // folder; its copy in the album folder otherwise.
        target = Sotto_Cartella + Nome_File;
        if (target.startsWith(u'/') || absoluteClean(m_state.Path_Output + target) != absoluteClean(Voce))
            target = copyInFolder;
        text = visibleText(Nome_File);
    } else {
        target = naming::cellTarget(N_Cartella, upper());
        Etichetta = QStringLiteral("SCELTA  ") + QString::number(N_Cartella);
        text = Etichetta.toUtf8();
    }
    writeLine(QByteArrayLiteral("        <A HREF=\"") + linkTarget(target) + QByteArrayLiteral("\">"));
    writeLine(text + QByteArrayLiteral("</A>"));
    Chiudi_Cella();
    writeLine(QByteArrayLiteral("</table></td>"));
    writeLine(QByteArrayLiteral(" "));
    ++N_Celle;
    if (textValue(m_form.text(TextBox::txtMAX_PER_RIGA)) <= N_Celle) {
        writeLine(QByteArrayLiteral(" "));
        writeLine(QByteArrayLiteral("</tr>"));
        writeLine(QByteArrayLiteral("<tr>"));
        writeLine(QByteArrayLiteral(" "));
        N_Celle = 0;
    }
}

}  // namespace gal
