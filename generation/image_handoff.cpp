// The copies handed to the image maker as they are placed, its figures shown as they come,
// and, once it is done, the site's data beside the page.
#include "generation/album_naming.h"
#include "generation/film_maker.h"
#include "generation/image_maker.h"
#include "generation/page_run.h"
#include "generation/up_to_date.h"

namespace gal {

// Hands the file just placed to the image maker, waiting while its queue is full.
void PageRun::giveToImages()
{
    if (!m_images)
        return;
    const ImageMaker::Job job{m_placing.folder, m_placing.position,  m_placing.copy,
                              m_placing.name,   m_placing.albumPath, m_schedule->listed(m_placing.index)};
    // A file known by its first bytes to be no picture is not handed to the workers; its
    // name and kind still go into the folder's list.
    if (m_placing.head && !ImageMaker::wants(*m_placing.head, job.source)) {
        m_images->addWithoutImages(job);
        return;
    }
    while (!m_stopped && !m_images->tryAdd(job)) {
        m_images->waitForRoom(20);
        reportImages();
        processEvents();
    }
    reportImages();
}

void PageRun::waitForImages()
{
    if (!m_images)
        return;
    // Most builds find their images done by the time the page is closed; the others wait in
    // the slices of the window's events, so that it goes on repainting and answering.
    while (!m_stopped && !m_images->waitUntilDone(20)) {
        reportImages();
        processEvents();
    }
    if (m_stopped)
        m_images->cancel();
    reportImages();
    writeSiteData();
}

// Beside the page, what its index tells of each album folder; never over a listed file.
void PageRun::writeSiteData()
{
    const QString path = m_state.Path_Output + naming::siteData(upper());
    const QByteArray text = m_images->siteData();
    if (m_listed.holds(path))
        return;
    // Through the file system's guard, as the menus: a file there that this program did not
    // write is kept aside. The index's buttons work without it, so a failure is no message.
    uptodate::writeUnlessHeld(m_platform.fs, m_listed, path, text);
}

// The images made so far, once there are pictures among the files, out of the files handed
// over but those found to be no pictures.
void PageRun::reportImages()
{
    const int made = m_images->picturesMade();
    const std::pair<int, int> now{made, m_images->added() - m_images->finished() + made};
    if ((made > 0 || m_images->picturesFound() > 0) && now != m_imagesReported) {
        m_imagesReported = now;
        m_platform.progress.buildPreviews(now.first, now.second);
    }
    reportFilms();
    // A web image that could not be written, told once as the other files of the site.
    if (const std::optional<ImageMaker::WriteFailure> failed = m_images->untoldWriteFailure()) {
        pagesFailure(QStringLiteral("Errore in registrazione immagini web ") + failed->path
                     + QStringLiteral("\r\r ERR=") + errText(failed->error));
    }
}

// The films found so far, told to the window beside the images.
void PageRun::reportFilms()
{
    const FilmMaker &films = m_images->films();
    if (films.found() > 0)
        m_platform.progress.buildFilms(films.done(), films.found(), films.failed(), films.toolsMissing(),
                                       films.msLeft());
}

}  // namespace gal
