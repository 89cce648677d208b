#include "album_naming.h"
#include "html_escape.h"
#include "line_markers.h"
#include "page_run.h"
#include "text_rules.h"

#include <cmath>

namespace gal {

namespace {

// Read past the end of the file, as an empty picture-page template gives.
const FsError pastEnd{62, QStringLiteral("Lettura oltre la fine del file")};

QString copyMessage(const QString &what, const FsError &e, const QString &source, const QString &destination)
{
    return what + QStringLiteral("ERR=") + errText(e) + QStringLiteral("\r\rCopia ") + source + u' ' + destination;
}

}  // namespace

// The cell, the picture page and, when the file fills its folder, the folder's closing,
// for the file whose copy has just been made.
void PageRun::Aggiungi_File_Cartella()
{
    const bool up = upper();
    const int position = m_placing.position;
    m_placed.append(m_placing.extension);
    if (Pos_Cartella <= 0)
        writeCell(m_placing.copyInFolder);

    const QString page = Cartella_Album + u'/' + naming::picturePage(position, up);
    QString templateUsed;
    if (FsError e = Copia_Pagina_Immagine(naming::picturePageTemplate(position, up), page, position, &templateUsed))
        m_platform.messages.showOk(copyMessage(QStringLiteral("Errore nella copia singoli HTML "), e, templateUsed, page));
    giveToImages();

    Pos_Cartella = position;
    if (fillsFolder(Pos_Cartella)) {
        Chiudi_Cartella();
        ++N_Cartella;
        Pos_Cartella = 0;
        m_placed.clear();
    }
}

// A file whose copy fails takes no place in the folder: the next file gets it.
void PageRun::copyFailed(const FsError &e)
{
    m_platform.messages.showOk(
        copyMessage(QStringLiteral("Errore nella copia delle immagini "), e, Voce, m_placing.copy));
}

FsError PageRun::Copia_Pagina_Immagine(const QString &templateListed, const QString &destination, int position,
                                       QString *templateUsed)
{
    const double M = maxFiles();
    const ResourceSet::Template &page = m_resources.readMarkedTemplate(templateListed, M);
    *templateUsed = page.path;
    if (!page.opened)
        return page.error;
    if (FsError e = m_listed.guard(destination))
        return e;
    FsError failure;
    auto writer = m_platform.fs.create(destination, &failure);
    if (!writer)
        return failure;

    const bool lastOfFolder = position == M;
    for (qsizetype i = 0; i < page.lines.size(); ++i) {
        const QByteArray &line = page.lines.at(i);
        const LineMarkers &marks = page.markers.at(i);
        if (!marks.any()) {
            writer->writeLine(line);
            continue;
        }
        QByteArray out = imageReferences(line, line, marks);
        if (lastOfFolder && marks.nextFolder >= 0)
            out = Link_Successivo(line, marks.nextFolder);
        writer->writeLine(out);
    }
    if (page.error)
        failure = page.error;
    else if (page.lines.isEmpty())
        failure = pastEnd;
    if (FsError e = writer->close())
        failure = e;
    return failure;
}

// The line with the image reference that its rewrite takes; lineToWrite when it has none.
QByteArray PageRun::imageReferences(const QByteArray &lineRead, const QByteArray &lineToWrite,
                                    const LineMarkers &marks)
{
    return marks.image < 0 ? lineToWrite : Estensione_Immagine(lineRead, marks.image, marks.imagePosition);
}

QByteArray PageRun::Estensione_Immagine(const QByteArray &line, qsizetype at, int position)
{
    const QString extension = positionExtension(position);
    if (extension.isEmpty())
        return line;
    QByteArray out = line;
    out.replace(at + 8, 3, linkTarget(extension));
    return out;
}

// The copy extension of the file at a position of the current folder: the placed file's,
// or, for a position still to be filled, that of the entry due to fill it. Empty past the
// end of the list.
QString PageRun::positionExtension(int position) const
{
    if (position <= m_placed.size())
        return m_placed.at(position - 1);
    const int ahead = m_current + (position - int(m_placed.size()));
    if (ahead < 0 || ahead >= m_nonBlank.size())
        return QString();
    return naming::copyExtension(m_entries.at(m_nonBlank.at(ahead)), upper());
}

QByteArray PageRun::Link_Successivo(const QByteArray &line, qsizetype at)
{
    const bool up = upper();
    const bool last = Ultima_Cartella || N_Cartella == std::ceil(listedCount() / maxFiles());
    const QString link = last ? naming::indexLink(up) : naming::folderMenuLink(N_Cartella + 1, up);
    QByteArray out = line;
    out.replace(at, folderMarkerLength, link.toUtf8());
    return out;
}

}  // namespace gal
