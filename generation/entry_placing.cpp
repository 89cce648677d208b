// The entries placed in turn, as the schedule's copies end: each one's cell, picture page
// and folder closing, and the end of the last folder.
#include "generation/album_naming.h"
#include "generation/image_maker.h"
#include "generation/page_run.h"
#include "platform/text_rules.h"

namespace gal {

void PageRun::placeEntries()
{
    N_Celle = 0;
    N_Cartella = 1;
    Pos_Cartella = 0;
    Etichetta.clear();
    m_current = -1;
    m_placed.clear();
    m_placedFrom.clear();
    m_noMoreFiles = false;
    m_lastClosed = {};
    m_split.clear();
    const QString pictureTemplate = naming::picturePageTemplate(1, upper());
    EntrySchedule::Settings settings;
    settings.output = m_state.Path_Output;
    settings.entries = m_form.listEntries();
    settings.first = m_state.Inizio_Pagina;
    settings.last = m_state.Fine_Pagina;
    settings.upper = upper();
    settings.maxFiles = maxFiles();
    settings.resourcePaths = {m_resources.listedPath(naming::menuTemplate), m_resources.listedPath(pictureTemplate),
                              m_resources.chosenPath(pictureTemplate)};
    m_schedule.emplace(m_platform.fs, m_listed, m_platform.progress, std::move(settings), [this] {
        processEvents();
        return !m_stopped;
    });
    // Written beside the build where nothing the build reads lies in the album folders.
    m_writer = std::make_unique<SiteWriter>(m_schedule->folderImagesEarly() ? SiteWriter::buildThreads() : 0);
    if (m_images)
        m_images->writeListsWith(
            [this](int folder, std::function<void()> write) { m_writer->write(folder, std::move(write), {}); });
    m_platform.progress.buildStarted(m_schedule->count());
    for (int i = 0; i < m_recoveryWarnings; ++i)
        m_platform.progress.buildWarning();

    while (const std::optional<EntrySchedule::Entry> copied = m_schedule->next()) {
        takeStarted(*copied);
        const QString album = naming::albumFolder(m_placing.folder, upper());
        if (copied->failure) {
            copyFailed(copied->failure);
            m_platform.progress.buildFileDone(album, false);
            continue;
        }
        Aggiungi_File_Cartella();
        m_writer->collect();
        m_platform.progress.buildFileDone(album, true);
    }
    closeLastFolder();
    m_writer->drain();
    if (m_images)
        m_images->writeListsWith({});
    m_writer.reset();
    // What was read ahead for files that did not come goes.
    m_schedule->cancel();
}

// Once no file comes any more (the list is done, or the program is ending), the folder
// that took the last file is the last folder: nothing of the site may lead to a file, a
// page or a folder that did not come.
void PageRun::closeLastFolder()
{
    m_noMoreFiles = true;
    if (Pos_Cartella > 0) {
        rewritePagesOfOtherFiles();
        Ultima_Cartella = true;
        Chiudi_Cartella();
        Ultima_Cartella = false;
        return;
    }
    // A folder made for files whose copies all failed is left with nothing in it.
    if (m_schedule->madeFolder() == N_Cartella)
        m_platform.fs.removeEmptyDir(m_state.Path_Output + naming::albumFolder(N_Cartella, upper()));
    if (m_lastClosed.folder == 0 || m_lastClosed.asLast)
        return;
    // The full folder closed last was closed as one that another follows: its last page
    // and its menu lead to the index page instead.
    N_Cartella = m_lastClosed.folder;
    Cartella_Album = m_lastClosed.albumPath;
    m_placed = m_lastClosed.placed;
    Pos_Cartella = int(m_placed.size());
    Ultima_Cartella = true;
    if (Pos_Cartella == maxFiles())
        writePicturePage(Pos_Cartella);
    Scrive_Menu();
    Ultima_Cartella = false;
}

void PageRun::processEvents()
{
    if (!m_platform.events.process())
        m_stopped = true;
}

// The file whose copy has finished becomes the entry being placed.
void PageRun::takeStarted(const EntrySchedule::Entry &copied)
{
    m_placing = copied;
    m_current = m_placing.index;
    Voce = m_placing.name;
    Separa_Percorso();
    const QString &base = m_state.Path_Corrente;
    Sotto_Cartella = !base.isEmpty() && Cartella_Voce.size() > base.size() ? Cartella_Voce.mid(base.size()) : QString();
    Cartella_Album = m_placing.albumPath;
}

void PageRun::Separa_Percorso()
{
    Nome_File = fileNamePart(Voce);
    Cartella_Voce = folderPart(Voce);
}

}  // namespace gal
