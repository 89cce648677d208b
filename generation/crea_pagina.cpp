#include "generation/album_naming.h"
#include "generation/html_escape.h"
#include "generation/image_cache.h"
#include "generation/image_maker.h"
#include "generation/page_run.h"
#include "generation/up_to_date.h"
#include "platform/file_types.h"
#include "platform/text_rules.h"

#include <QDir>

#include <cmath>

namespace gal {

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

void PageRun::writeLine(const QByteArray &line)
{
    if (!m_page)
        return;
    m_page->writeLine(line);
    if (FsError e = m_page->error())
        pageFailed(e);
}

void PageRun::writeLines(const QByteArray &lines)
{
    if (!m_page)
        return;
    m_page->writeLines(lines);
    if (FsError e = m_page->error())
        pageFailed(e);
}

void PageRun::pageFailed(const FsError &e)
{
    // What was written is dropped: the page that was there before stays.
    if (m_page) {
        m_page->abandon();
        m_page.reset();
    }
    m_platform.progress.buildWarning();
    m_platform.messages.beep();
    m_platform.messages.showOk(QStringLiteral("Errore in registrazione Elenco ") + m_pagePath
                               + QStringLiteral("\r\r ERR=") + errText(e));
}

void PageRun::finishPage()
{
    if (!m_page)
        return;
    const FsError e = m_page->close();
    m_page.reset();
    if (e)
        pageFailed(e);
    else
        m_pageWritten = true;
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
        m_began = true;
        const bool created = createPage();
        // The site follows its page, to a fallback folder too, and so does its record.
        if (SiteRecord *record = m_listed.record(); record && record->folder() != m_state.Path_Output)
            record->load(m_state.Path_Output);
        if (created) {
            writeLine(QByteArrayLiteral("<HTML>"));
            copyHeader();
            writeTableStart();
            placeEntries();
            writeLine(QByteArrayLiteral(" </tr>"));
            writeLine(QByteArrayLiteral("</table>"));
            writeLine(QByteArrayLiteral("</center></div>"));
            copyFooter();
        }
        finishPage();
        waitForImages();
    }
    if (m_busy) {
        m_platform.cursor.setBusy(false);
        m_busy = false;
    }
    m_platform.messages.beep();
}

// The page's templates: each one's presence asked about before anything is written, the
// header without the lines that the two boxes leave out, the footer as it is.
bool PageRun::presenceCheck(const QString &listed)
{
    if (m_resources.open(listed))
        return true;
    m_platform.messages.beep();
    return m_platform.messages.askYesNo(QStringLiteral("Manca il file ") + listed + QStringLiteral(", continuo ?\r\r")
                                        + m_resources.listedPath(listed));
}

void PageRun::copyHeader()
{
    const bool withoutBackground = m_form.check1();
    const bool withoutTitle = m_form.check2();
    auto reader =
        m_resources.open(withoutBackground && withoutTitle ? naming::headerTemplateBare : naming::headerTemplate);
    if (!reader)
        return;
    QByteArray line;
    while (reader->readLine(line)) {
        const QByteArray upperLine = line.toUpper();
        if (withoutBackground && upperLine.contains("BACKGROUND"))
            continue;
        if (withoutTitle && upperLine.contains("MARQUEE"))
            continue;
        writeLine(line);
    }
}

void PageRun::copyFooter()
{
    auto reader =
        m_resources.open(m_form.check1() && m_form.check2() ? naming::footerTemplateBare : naming::footerTemplate);
    if (!reader) {
        writeLine(QByteArrayLiteral("</HTML>"));
        return;
    }
    QByteArray line;
    while (reader->readLine(line))
        writeLine(line);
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
    m_placedFrom.clear();
    m_noMoreFiles = false;
    m_lastClosed = {};
    m_madeFolder = 0;
    m_nextPosition = m_state.Inizio_Pagina;
    m_startedCount = 0;
    m_stagedUpTo = 0;
    m_closings = 0;
    m_imagesStagedFor = 1;
    m_split.clear();
    m_copy.emplace(m_platform.fs, m_listed, m_state.Path_Output, CopyPipeline::buildWorkers());
    m_platform.progress.buildStarted(int(m_nonBlank.size()));
    for (int i = 0; i < m_recoveryWarnings; ++i)
        m_platform.progress.buildWarning();
    // A folder of the resource set that is not there yet can only be made by the build as
    // its first album folder, whose templates are all read while that folder is written.
    const QString pictureTemplate = naming::picturePageTemplate(1, upper());
    m_resourceFolders.clear();
    for (const QString &path : {m_resources.listedPath(naming::menuTemplate), m_resources.listedPath(pictureTemplate),
                                m_resources.chosenPath(pictureTemplate)})
        if (const std::optional<FileId> id = folderId(folderPart(path)))
            m_resourceFolders.append(*id);

    m_imagesEarly = imagesMayComeEarly();

    bool copying = startCopy(N_Cartella, Pos_Cartella + 1);
    while (copying) {
        // The next file is taken ahead of its turn where nothing that the running copy and
        // the current file's page and closing write can change what it finds. Its copy
        // then starts as soon as the running one has succeeded, and runs while the page and
        // the closing are written. In the middle of a folder, where its place needs no
        // folder made whatever becomes of the running copy, its rename and the events are
        // seen to while that copy still runs.
        Upcoming next;
        ListedFile file;
        const bool ahead = upcoming(next) && mayTakeAhead(next, m_started.albumPath, file);
        const bool early = ahead && m_started.position > 1 && !fillsFolder(m_started.position);
        QString renamed;
        if (early) {
            processEvents();
            if (!m_stopped)
                renamed = renameNext(next, file);
        }
        // A long copy is waited for with the window's events handled meanwhile; one that
        // is cancelled because the program is ending has left nothing behind.
        const FsError failure = m_copy->result([this] {
            processEvents();
            return !m_stopped;
        });
        if (failure.number == err::Interrupted)
            break;
        m_started.head = m_copy->head();
        takeStarted();
        if (!failure)
            m_listed.wrote(m_placing.copy);
        if (failure) {
            copyFailed(failure);
            m_platform.progress.buildFileDone(naming::albumFolder(m_placing.folder, upper()), false);
            copying = early ? beginCopy(renamed, N_Cartella, Pos_Cartella + 1, file)
                            : startCopy(N_Cartella, Pos_Cartella + 1);
            continue;
        }
        if (early) {
            copying = beginCopy(renamed, N_Cartella, m_placing.position + 1, file);
        } else if (ahead) {
            const bool fills = fillsFolder(m_placing.position);
            copying = startCopy(next, file, fills ? N_Cartella + 1 : N_Cartella, fills ? 1 : m_placing.position + 1);
        }
        const QString album = naming::albumFolder(m_placing.folder, upper());
        Aggiungi_File_Cartella();
        m_platform.progress.buildFileDone(album, true);
        if (!ahead)
            copying = startCopy(N_Cartella, Pos_Cartella + 1);
    }
    closeLastFolder();
    // What was read ahead for files that did not come goes.
    m_copy->cancel();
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
    if (m_madeFolder == N_Cartella)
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

// The next entry that is not blank, from m_nextPosition on.
bool PageRun::upcoming(Upcoming &next) const
{
    for (int p = m_nextPosition; p <= m_state.Fine_Pagina; ++p) {
        const QString listed = m_entries.value(p - 1);
        const QString wanted = renamedEntry(listed, upper());
        if (!trimBlanks(wanted).isEmpty()) {
            next = {p, listed, wanted};
            return true;
        }
    }
    return false;
}

// Takes the next entry: its rename, its album folder when it is the folder's first, the
// events, and the start of its copy into its place. False at the end of the list and
// when the program is ending.
bool PageRun::startCopy(int folder, int position)
{
    Upcoming next;
    return upcoming(next) && startCopy(next, findListed(next.listed, next.wanted), folder, position);
}

bool PageRun::startCopy(const Upcoming &next, const ListedFile &file, int folder, int position)
{
    // The events first: a file is not renamed for a build that ends before it is copied.
    processEvents();
    if (m_stopped)
        return false;
    const QString name = renameNext(next, file);
    // Made once, for the folder's first file; it may be there already. A listed file of
    // that name (a link to one) is left alone, and the folder's copies fail.
    if (position == 1) {
        const QString album = m_state.Path_Output + naming::albumFolder(folder, upper());
        if (!m_listed.holds(album)) {
            if (!m_platform.fs.makeDir(album))
                m_madeFolder = folder;
            else
                albumInChosenCase(folder, album);
        }
    }
    return beginCopy(name, folder, position, file);
}

// On a file system without letter case (a camera card, a stick), the folder that an
// earlier build made in the other case is the folder asked for: it takes the chosen case,
// as the pages' links name it. Not where a listed file lies in it, whose name would change.
void PageRun::albumInChosenCase(int folder, const QString &album)
{
    const QString other = m_state.Path_Output + naming::albumFolder(folder, !upper());
    if (m_entryFolders.isEmpty()) {
        for (const QString &entry : std::as_const(m_entries))
            m_entryFolders.insert(folderPart(m_platform.fs.absolute(entry)).toCaseFolded());
        m_entryFolders.insert(QString());  // filled
    }
    const QString folded = (m_platform.fs.absolute(album) + u'/').toCaseFolded();
    for (const QString &holding : std::as_const(m_entryFolders))
        if (!holding.isEmpty() && holding.startsWith(folded))
            return;
    m_platform.fs.rename(other, album);
}

QString PageRun::renameNext(const Upcoming &next, const ListedFile &file)
{
    m_nextPosition = next.listPosition + 1;
    return renameListed(file, next.wanted);
}

void PageRun::processEvents()
{
    if (!m_platform.events.process())
        m_stopped = true;
}

// Starts the copy of a file taken into a place, unless the program is ending.
bool PageRun::beginCopy(const QString &name, int folder, int position, const ListedFile &file)
{
    if (m_stopped)
        return false;
    const bool up = upper();
    const QString album = naming::albumFolder(folder, up);
    m_started.index = m_startedCount++;
    m_started.Voce = name;
    m_started.folder = folder;
    m_started.position = position;
    m_started.albumPath = m_state.Path_Output + album;
    m_started.extension = naming::copyExtension(name, up);
    m_started.copyInFolder = album + u'/' + naming::copyName(position, m_started.extension, up);
    m_started.copy = m_state.Path_Output + m_started.copyInFolder;
    m_platform.progress.buildCopying(album);
    stageAhead();
    // Its bytes read ahead are its own if they came from the file found for it now.
    m_copy->start(m_started.index, name, file.kind == PathKind::File ? file.id : FileId{}, m_started.copy);
    return true;
}

void PageRun::stageAhead()
{
    const bool up = upper();
    const int last = qMin(int(m_nonBlank.size()), m_started.index + 1 + CopyPipeline::depth);
    const int perFolder = qMax(1, int(maxFiles()));
    for (; m_stagedUpTo < last; ++m_stagedUpTo) {
        // Under the names where the file is looked for at its turn.
        const QString listed = m_entries.at(m_nonBlank.at(m_stagedUpTo));
        QStringList names{listed};
        for (const bool inCase : {up, !up})
            if (const QString renamed = renamedEntry(listed, inCase); !names.contains(renamed))
                names.append(renamed);
        m_copy->stage(m_stagedUpTo, names, likelyCopy(m_stagedUpTo, listed));
        // The sources of the folders' images are known once the first folder had them.
        for (; m_closings > 0 && m_imagesStagedFor <= (m_stagedUpTo + 1) / perFolder; ++m_imagesStagedFor) {
            const QStringList &images = naming::folderImages();
            const QString album = m_state.Path_Output + naming::albumFolder(m_imagesStagedFor + 1, up) + u'/';
            for (int i = 0; i < images.size(); ++i)
                m_copy->stage(imageKey(m_imagesStagedFor, i), {m_resources.source(images.at(i))},
                              album + inCase(images.at(i), up));
        }
    }
}

// Where the copy of an entry (by its index among those not blank) lands when every copy
// from the one started last on succeeds.
QString PageRun::likelyCopy(int index, const QString &listed) const
{
    const bool up = upper();
    const int perFolder = qMax(1, int(std::ceil(maxFiles())));
    const qint64 place = qint64(m_started.folder - 1) * perFolder + m_started.position - 1 + index - m_started.index;
    const int folder = int(place / perFolder) + 1;
    if (folder > naming::maxFolder)
        return QString();
    return m_state.Path_Output + naming::albumFolder(folder, up) + u'/'
        + naming::copyName(int(place % perFolder) + 1, naming::copyExtension(listed, up), up);
}

// The file whose copy has finished becomes the entry being placed.
void PageRun::takeStarted()
{
    m_placing = m_started;
    m_current = m_placing.index;
    Voce = m_placing.Voce;
    Separa_Percorso();
    const QString &base = m_state.Path_Corrente;
    Sotto_Cartella = !base.isEmpty() && Cartella_Voce.size() > base.size() ? Cartella_Voce.mid(base.size()) : QString();
    Cartella_Album = m_placing.albumPath;
}

// Whether the next file can be taken before the running copy ends and the current file's
// page and its folder's closing are written, with the outcome it has after them: not
// when it lies in the album folder of the running copy, whose copy, pages, images and
// menu could take the names its rename looks for, nor in a folder of the resource set,
// which the pages and the closing read from. (The site's own names are taken to be
// distinct files; the page is written as a new file, which no entry names.) The file is
// found as startCopy needs it.
bool PageRun::mayTakeAhead(const Upcoming &next, const QString &albumPath, ListedFile &file)
{
    const std::optional<FileId> album = folderId(albumPath);
    if (!album)
        return false;
    // A folder that is not there cannot come from the page or the closing.
    if (const std::optional<FileId> folder = folderId(folderPart(next.listed))) {
        if (*folder == *album)
            return false;
        if (m_resourceFolders.contains(*folder))
            return false;
    }
    file = findListed(next.listed, next.wanted);
    return true;
}

bool PageRun::imagesMayComeEarly()
{
    if (!m_listed.allFound())
        return false;
    QSet<FileId> albums;
    const int perFolder = qMax(1, int(maxFiles()));
    const int folders = qMin(int((m_nonBlank.size() + perFolder - 1) / perFolder), naming::maxFolder);
    for (int n = 1; n <= folders; ++n) {
        FileId id;
        if (m_platform.fs.kind(m_state.Path_Output + naming::albumFolder(n, upper()), &id) == PathKind::Folder)
            albums.insert(id);
    }
    QString lastFolder;
    for (const int index : std::as_const(m_nonBlank)) {
        const QString folder = folderPart(m_entries.at(index));
        if (folder == lastFolder)
            continue;
        lastFolder = folder;
        const std::optional<FileId> id = folderId(folder);
        if (!id || albums.contains(*id) || m_resourceFolders.contains(*id))
            return false;
    }
    return true;
}

// The identity of a folder; none when it is not there. Folders found are kept, as no
// build removes or renames one.
std::optional<FileId> PageRun::folderId(const QString &folder)
{
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (auto found = m_folderIds.constFind(path); found != m_folderIds.constEnd())
        return *found;
    FileId id;
    if (m_platform.fs.kind(path, &id) != PathKind::Folder)
        return std::nullopt;
    m_folderIds.insert(path, id);
    return id;
}

// The file of an entry is found under the name listed or, when an earlier build in
// either case renamed it already, under the name that build gave it.
PageRun::ListedFile PageRun::findListed(const QString &listed, const QString &wanted)
{
    FileId id;
    const PathKind kind = m_platform.fs.kind(listed, &id);
    if (kind != PathKind::Missing)
        return {listed, kind, id};
    for (const QString &renamed : {wanted, renamedEntry(listed, !upper())})
        if (m_platform.fs.kind(renamed, &id) == PathKind::File)
            return {renamed, PathKind::File, id};
    return {listed, PathKind::Missing, {}};
}

// The name the file has after its rename into the chosen case. The new name comes from
// the name the file has now, which an earlier build may have given it: a name whose case
// cannot change character for character stays as it is. The file keeps its name, too,
// where the new name belongs to another file.
QString PageRun::renameListed(const ListedFile &file, const QString &wanted)
{
    if (file.kind == PathKind::Folder)
        return wanted;
    const QString target = file.kind == PathKind::File ? renamedEntry(file.path, upper()) : wanted;
    if (file.path != target && m_platform.fs.rename(file.path, target))
        return file.path;
    return target;
}

// Hands the file just placed to the image maker, waiting while its queue is full.
void PageRun::giveToImages()
{
    if (!m_images)
        return;
    const ImageMaker::Job job{m_placing.folder, m_placing.position,  m_placing.copy,
                              m_placing.Voce,   m_placing.albumPath, m_entries.at(m_nonBlank.at(m_placing.index))};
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
    if (m_listed.holds(path) || uptodate::holds(m_platform.fs, m_listed, path, text))
        return;
    // Through the file system's guard, as the menus: a file there that this program did not
    // write is kept aside. The index's buttons work without it, so a failure is no message.
    FsError failure;
    if (std::unique_ptr<LineWriter> writer = m_platform.fs.create(path, &failure, m_listed.giveWayTo(text))) {
        writer->writeLines(text);
        if (!writer->close())
            m_listed.wrote(path);
    }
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
}

void PageRun::Separa_Percorso()
{
    Nome_File = fileNamePart(Voce);
    Cartella_Voce = folderPart(Voce);
}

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
