// The album folders: each file's place, its picture page, the pages written again where a
// later copy failed, and the links of the pages to their neighbours.
#include "generation/album_naming.h"
#include "generation/html_escape.h"
#include "generation/line_markers.h"
#include "generation/page_run.h"
#include "generation/up_to_date.h"
#include "platform/text_rules.h"

#include <utility>

namespace gal {

namespace {

// Read past the end of the file, as an empty picture-page template gives.
const FsError pastEnd = fsError(err::PastEnd);

QString copyMessage(const QString &what, const FsError &e, const QString &source, const QString &destination)
{
    return what + QStringLiteral("ERR=") + errText(e) + QStringLiteral("\r\rCopia ") + source + u' ' + destination;
}

}  // namespace

// The cell, the picture page and, when the file fills its folder, the folder's closing,
// for the file whose copy has just been made.
void PageRun::Aggiungi_File_Cartella()
{
    const int position = m_placing.position;
    m_placed.append(m_placing.extension);
    m_placedFrom.append(m_current);
    if (Pos_Cartella <= 0) {
        writeCell(m_placing.copyInFolder);
        m_schedule->folderBegun(Cartella_Album);
    }

    writePicturePage(position);
    giveToImages();

    Pos_Cartella = position;
    if (fillsFolder(Pos_Cartella)) {
        // Every place of the folder is taken: its pages can be checked against the files.
        if (m_placedFrom.last() - m_placedFrom.first() >= m_placedFrom.size())
            rewritePagesOfOtherFiles();
        Chiudi_Cartella();
        m_lastClosed = {N_Cartella, Cartella_Album, m_placed, lastFolder()};
        ++N_Cartella;
        Pos_Cartella = 0;
        m_placed.clear();
        m_placedFrom.clear();
    }
}

void PageRun::writePicturePage(int position)
{
    const bool up = upper();
    const QString page = Cartella_Album + u'/' + naming::picturePage(position, up);
    // A page of the list is copied under its picture page's name: the copy is the page, to
    // which the menu and the neighbours' pages link.
    if (position <= m_placed.size()
        && Cartella_Album + u'/' + naming::copyName(position, m_placed.at(position - 1), up) == page)
        return;
    Copia_Pagina_Immagine(naming::picturePageTemplate(position, up), page, position);
}

// A page refers to later positions with the extensions of the files due to take them;
// where a copy failed, another file took the place, or none did.
void PageRun::rewritePagesOfOtherFiles()
{
    for (int position = 1; position <= m_placed.size(); ++position)
        if (writtenForOtherFiles(position))
            writePicturePage(position);
}

bool PageRun::writtenForOtherFiles(int position)
{
    const ResourceSet::Template &page =
        m_resources.readMarkedTemplate(naming::picturePageTemplate(position, upper()), maxFiles());
    const int from = m_placedFrom.at(position - 1);
    for (const LineMarkers &marks : page.markers) {
        const int later = marks.imagePosition;
        if (marks.image >= 0 && later > position && entryExtension(from + later - position) != positionExtension(later))
            return true;
    }
    return false;
}

// A file whose copy fails takes no place in the folder: the next file gets it.
void PageRun::copyFailed(const FsError &e)
{
    pagesFailure(copyMessage(QStringLiteral("Errore nella copia delle immagini "), e, Voce, m_placing.copy));
}

// The page is made here and written by the site's writer; its failure is told when the
// write is seen to, in the order of the build's other messages.
void PageRun::Copia_Pagina_Immagine(const QString &templateListed, const QString &destination, int position)
{
    const double M = maxFiles();
    const ResourceSet::Template &page = m_resources.readMarkedTemplate(templateListed, M);
    const QString templateUsed = page.path;
    if (!page.opened) {
        pagesFailure(
            copyMessage(QStringLiteral("Errore nella copia singoli HTML "), page.error, templateUsed, destination));
        return;
    }
    const bool lastOfFolder = position == M;
    QByteArrayList text = piecesFromTemplate(splitTemplate(templateListed, page), page,
                                             [&](const QByteArray &line, const LineMarkers &marks) {
                                                 if (lastOfFolder && marks.nextFolder >= 0)
                                                     return Link_Successivo(line, marks.nextFolder);
                                                 return imageReferences(line, line, marks);
                                             });
    // A template that could not be read to its end still gives its page, and its failure.
    const FsError templateFailure = page.error ? page.error : page.lines.isEmpty() ? pastEnd : FsError{};
    writeWhole(destination, std::move(text), [this, destination, templateUsed, templateFailure](const FsError &own) {
        // The failures of the pages' own files are told once: on a full disk each of
        // them fails, for one cause.
        if (own && std::exchange(m_picturePageFailureShown, true))
            return;
        if (const FsError e = own ? own : templateFailure)
            pagesFailure(copyMessage(QStringLiteral("Errore nella copia singoli HTML "), e, templateUsed, destination));
    });
}

// A file of the site made whole: written unless it holds these bytes already, a file of
// the user's at its name kept aside first; `told` gets the failure of the file's own write
// on the build's thread, in order.
void PageRun::writeWhole(const QString &path, QByteArray bytes, std::function<void(const FsError &)> told)
{
    writeWhole(path, QByteArrayList{std::move(bytes)}, std::move(told));
}

// A page is mostly its template's text, which the pieces share: the page's bytes are put
// together on the writer's thread, not on the build's.
void PageRun::writeWhole(const QString &path, QByteArrayList pieces, std::function<void(const FsError &)> told)
{
    auto outcome = std::make_shared<FsError>();
    m_writer->write(
        N_Cartella,
        [&fs = m_platform.fs, &listed = m_listed, path, pieces = std::move(pieces), outcome] {
            *outcome = uptodate::writeUnlessHeld(fs, listed, path, pieces.size() == 1 ? pieces.first() : pieces.join());
        },
        [outcome, told = std::move(told)] { told(*outcome); });
}

// Told before anything the build tells later: the writes given before are seen to first.
void PageRun::pagesFailure(const QString &message)
{
    if (m_writer)
        m_writer->drain();
    m_platform.progress.buildWarning();
    m_platform.messages.showOk(message);
}

// The line with the image reference that its rewrite takes; lineToWrite when it has none.
QByteArray PageRun::imageReferences(const QByteArray &lineRead, const QByteArray &lineToWrite, const LineMarkers &marks)
{
    return marks.image < 0 ? lineToWrite : Estensione_Immagine(lineRead, marks.image, marks.imagePosition);
}

QByteArray PageRun::Estensione_Immagine(const QByteArray &line, qsizetype at, int position)
{
    const QString extension = positionExtension(position);
    if (extension.isEmpty())
        return line;
    QByteArray out = line;
    out.replace(at + imageExtensionAt, imageExtensionLength, linkTarget(extension));
    return out;
}

// The copy extension of the file at a position of the current folder: the placed file's,
// or, for a position still to be filled, that of the entry due to fill it. Empty past the
// end of the list.
QString PageRun::positionExtension(int position) const
{
    if (position <= m_placed.size())
        return m_placed.at(position - 1);
    if (m_noMoreFiles)
        return QString();
    return entryExtension(m_current + (position - int(m_placed.size())));
}

// The copy extension of an entry that is not blank, by its index; empty past the end.
QString PageRun::entryExtension(int index) const
{
    if (index < 0 || index >= m_schedule->count())
        return QString();
    return naming::copyExtension(m_schedule->listed(index), upper());
}

// A folder is the last one when no file follows the one placed last; should every later
// copy fail, the run's end makes it the last one after all. Without failures this is the
// folder holding the end of the list, as the count box of a fresh scan gives it.
bool PageRun::lastFolder() const { return Ultima_Cartella || m_noMoreFiles || m_current + 1 >= m_schedule->count(); }

QByteArray PageRun::Link_Successivo(const QByteArray &line, qsizetype at)
{
    const bool up = upper();
    const QString link = lastFolder() ? naming::indexLink(up) : naming::folderMenuLink(N_Cartella + 1, up);
    QByteArray out = line;
    out.replace(at, folderMarkerLength, link.toUtf8());
    return out;
}

}  // namespace gal
