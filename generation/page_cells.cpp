// The cells of the page's table, one for each album folder.
#include "generation/album_naming.h"
#include "generation/html_escape.h"
#include "generation/page_run.h"
#include "platform/file_types.h"
#include "platform/text_rules.h"

#include <QDir>

namespace gal {

void PageRun::Apri_Cella(QByteArray &cell) const
{
    cell += "<td valign=\"Top\">\r\n"
            "  <table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\" 130\">\r\n"
            "  <tr>\r\n"
            "   <td background=\"";
    cell += naming::cellBackground(upper()).toUtf8();
    cell += "\" width=\"130\" height=\"30\">\r\n"
            "    <table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"130\" height=\"30\">\r\n"
            "     <tr>\r\n"
            "      <td><p align=\"center\">\r\n";
}

void PageRun::Chiudi_Cella(QByteArray &cell) const
{
    cell += "      </td>\r\n"
            "     </tr>\r\n"
            "    </table>\r\n"
            "   </td>\r\n"
            "  </tr>\r\n";
}

// The cell of an album folder, written once its first file has been copied (copyInFolder
// is that copy's path inside the album folder).
void PageRun::writeCell(const QString &copyInFolder)
{
    QByteArray cell;
    cell.reserve(1024);
    Apri_Cella(cell);
    const qsizetype dot = Nome_File.lastIndexOf(u'.');
    Estensione = dot < 0 ? QString() : Nome_File.mid(dot + 1).toUpper();
    QString target;
    QByteArray text;
    if (filetypes::linkedByPage(Estensione)) {
        // The file itself where its path below the base folder leads to it from the page's
        // folder; its copy in the album folder otherwise.
        target = Sotto_Cartella + Nome_File;
        const FileSystem &fs = m_platform.fs;
        if (target.startsWith(u'/')
            || QDir::cleanPath(fs.absolute(m_state.Path_Output + target)) != QDir::cleanPath(fs.absolute(Voce)))
            target = copyInFolder;
        text = visibleText(Nome_File);
    } else {
        target = naming::cellTarget(N_Cartella, upper());
        Etichetta = QStringLiteral("SCELTA  ") + QString::number(N_Cartella);
        text = Etichetta.toUtf8();
    }
    cell += "        <A HREF=\"" + linkTarget(target) + "\">\r\n";
    cell += text + "</A>\r\n";
    Chiudi_Cella(cell);
    cell += "</table></td>\r\n"
            " \r\n";
    ++N_Celle;
    if (textValue(m_form.text(TextBox::txtMAX_PER_RIGA)) <= N_Celle) {
        cell += " \r\n"
                "</tr>\r\n"
                "<tr>\r\n"
                " \r\n";
        N_Celle = 0;
    }
    writeLines(cell);
}

}  // namespace gal
