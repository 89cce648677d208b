// The closing of an album folder: its images and its menu page.
#include "generation/album_naming.h"
#include "generation/image_maker.h"
#include "generation/line_markers.h"
#include "generation/page_run.h"
#include "generation/up_to_date.h"
#include "platform/text_rules.h"

#include <utility>

namespace gal {

// Images come first, then the menu, and the image maker is told last. With no file of the folder
// pending there, its image list can be written straight away; otherwise the worker finishing the
// last file writes it.
void PageRun::Chiudi_Cartella()
{
    Copia_Pulsanti();
    Scrive_Menu();
    if (m_images)
        m_images->folderClosed(N_Cartella, Cartella_Album);
}

void PageRun::Copia_Pulsanti()
{
    const QStringList &images = naming::folderImages();
    for (int i = 0; i < images.size(); ++i) {
        const QString &name = images.at(i);
        const QString source = m_resources.source(name);
        // The source is looked up under the name as listed; only the destination's name goes
        // through inCase.
        const QString destination = Cartella_Album + u'/' + inCase(name, upper());
        // Into the site's record as it is copied.
        const FsError e = m_schedule->folderImage(i, source, destination);
        // A failed copy is reported and the loop goes on, so one bad image costs neither the
        // others nor the menu.
        if (e)
            pagesFailure(QStringLiteral("Errore nella copia dell'immagine ") + name + QStringLiteral("\r\nERR=")
                         + errText(e) + QStringLiteral("\r\rCopia ") + source + u' ' + destination);
    }
    // From now on the images' sources are known, and the next folders' are read ahead.
    m_schedule->folderClosed();
}

void PageRun::Scrive_Menu()
{
    const QString menu = Cartella_Album + u'/' + naming::menuPage(upper());
    const ResourceSet::Template &menuTemplate = m_resources.readMarkedTemplate(naming::menuTemplate, maxFiles());
    // A missing template leaves the menu empty, as the user chose at its presence check.
    QByteArray text = menuTemplate.opened ? menuText(menuTemplate) : QByteArray();
    // The callback holds its own copies of both paths, so it needs none of this method's locals
    // when it runs.
    writeWhole(menu, std::move(text), [this, menu, templatePath = menuTemplate.path](const FsError &failure) {
        // The flag is set only on a failure, since the test stops at a success. It is a member, so
        // later folders' menu failures stay silent too.
        if (!failure || std::exchange(m_menuFailureShown, true))
            return;
        pagesFailure(QStringLiteral("Errore nella copia del menu HTML ERR=") + errText(failure)
                     + QStringLiteral("\r\rCopia ") + templatePath + u' ' + menu);
    });
}

QByteArray PageRun::menuText(const ResourceSet::Template &menuTemplate)
{
    return fromTemplate(splitTemplate(naming::menuTemplate, menuTemplate), menuTemplate,
                        [&](const QByteArray &line, const LineMarkers &marks) {
                            QByteArray out = line;
                            // A negative offset means the marker is absent. One byte gives way to
                            // the whole number, so folder 12 makes the line a byte longer.
                            if (const qsizetype at = marks.pageNumber; at >= 0)
                                out = line.left(at + pageNumberAt) + QByteArray::number(N_Cartella)
                                    + line.mid(at + pageNumberAt + 1);
                            // Offsets count from the line as read, hence line and not out is
                            // passed.
                            if (marks.previousFolder >= 0)
                                out = Link_Precedente(line, marks.previousFolder);
                            if (marks.nextFolder >= 0)
                                out = Link_Successivo(line, marks.nextFolder);
                            return imageReferences(line, out, marks);
                        });
}

QByteArray PageRun::Link_Precedente(const QByteArray &line, qsizetype at)
{
    const bool up = upper();
    // Folder 1 goes back to the index, folder 5 to the menu of folder 4.
    const QString link = N_Cartella == 1 ? naming::indexLink(up) : naming::folderMenuLink(N_Cartella - 1, up);
    QByteArray out = line;
    out.replace(at, folderMarkerLength, link.toUtf8());
    return out;
}

}  // namespace gal
