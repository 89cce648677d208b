#pragma once

#include "generation/copy_pipeline.h"
#include "generation/listed_files.h"
#include "generation/resources.h"
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

namespace gal {

// One run of the page writer: the page with its table of cells, and beside it the album
// folders with the copies, the picture pages and the menus. The routines of the run work
// on its own state below, which starts afresh with every run.
class ImageMaker;

class PageRun {
public:
    PageRun(FormControls &form, SharedState &state, Platform &platform, ResourceSet &resources, ListedFiles &listed);
    ~PageRun();

    void Crea_Pagina();
    // The run got past its questions and wrote the site (or tried to).
    bool began() const { return m_began; }
    // The program began to end while the run was working; the run stopped there.
    bool stopped() const { return m_stopped; }
    // The run wrote its page whole: created, every line written and the file closed.
    bool pageWritten() const { return m_pageWritten; }
    // The page was there and the user chose to keep it (No to the question).
    bool keptExistingPage() const { return m_keptExistingPage; }
    // The web images of the copies, made while the run goes on; the run ends when they are
    // done.
    void makeImagesWith(ImageMaker *images) { m_images = images; }

private:
    // Checks before anything is written.
    bool presenceCheck(const QString &listed);
    bool existingPageCheck();
    // Creates the page, with the fallbacks below the home folder; no page when all fail.
    // False when the user declined to replace a page found at a fallback path.
    bool createPage();
    void closePage();
    // Closes the page at the end of the run; a failure of its closing is reported.
    void finishPage();
    // A write of the page failed: reported, and the run goes on without a page.
    void pageFailed(const FsError &e);
    void writeLine(const QByteArray &line);
    // Lines joined with their line ends, written in one piece.
    void writeLines(const QByteArray &lines);
    void copyHeader();
    void copyFooter();
    void writeTableStart();

    // The entries. Each file is copied into its place first; its cell, its picture page
    // and, when it fills its folder, the folder's closing follow once the copy is done.
    struct ListedFile {
        QString path;  // where the file of an entry is now
        PathKind kind = PathKind::Missing;
        FileId id;
    };
    struct Upcoming {
        int listPosition = 0;
        QString listed;
        QString wanted;  // the name with its file-name part in the chosen case
    };
    // A file whose copy has been started, and the place it takes if the copy succeeds.
    struct Started {
        int index = -1;  // among the entries that are not blank
        QString Voce;
        int folder = 0;
        int position = 0;
        QString albumPath;  // Cartella_Album of its folder
        QString extension;  // of the copy
        QString copyInFolder;  // the copy's path from the output folder
        QString copy;
        std::optional<QByteArray> head;  // the copy's first bytes, where known
    };
    void placeEntries();
    void closeLastFolder();
    bool upcoming(Upcoming &next) const;
    bool startCopy(int folder, int position);
    bool startCopy(const Upcoming &next, const ListedFile &file, int folder, int position);
    QString renameNext(const Upcoming &next, const ListedFile &file);
    void albumInChosenCase(int folder, const QString &album);
    void processEvents();
    bool beginCopy(const QString &name, int folder, int position, const ListedFile &file);
    // The copies of the entries coming next, and the images of the folders they fill, read
    // ahead of their turn.
    void stageAhead();
    QString likelyCopy(int index, const QString &listed) const;
    void takeStarted();
    bool mayTakeAhead(const Upcoming &next, const QString &albumPath, ListedFile &file);
    std::optional<FileId> folderId(const QString &folder);
    ListedFile findListed(const QString &listed, const QString &wanted);
    QString renameListed(const ListedFile &file, const QString &wanted);
    void giveToImages();
    void waitForImages();
    void writeSiteData();
    void reportImages();
    void Separa_Percorso();
    void writeCell(const QString &copyInFolder);
    void Apri_Cella(QByteArray &cell) const;
    void Chiudi_Cella(QByteArray &cell) const;

    // The album folders.
    void Aggiungi_File_Cartella();
    void copyFailed(const FsError &e);
    bool fillsFolder(int position) const { return position >= maxFiles(); }
    // The picture page of a position of the current folder, its failure reported.
    void writePicturePage(int position);
    // ownFileFailed: the failure is the destination page's own (refused, not created, a
    // write or its closing), not the template's.
    FsError Copia_Pagina_Immagine(const QString &templateListed, const QString &destination, int position,
                                  QString *templateUsed, bool *ownFileFailed);
    // The pages of the current folder that took another file than the one that came for a
    // later position, written again.
    void rewritePagesOfOtherFiles();
    bool writtenForOtherFiles(int position);
    QByteArray Estensione_Immagine(const QByteArray &line, qsizetype at, int position);
    QByteArray Link_Successivo(const QByteArray &line, qsizetype at);
    QByteArray imageReferences(const QByteArray &lineRead, const QByteArray &lineToWrite, const LineMarkers &marks);
    QString positionExtension(int position) const;
    QString entryExtension(int index) const;
    // Whether the current folder is the last one, as far as the run knows: the next-folder
    // links lead to the index page.
    bool lastFolder() const;

    // The folder menus.
    void Chiudi_Cartella();
    void Copia_Pulsanti();
    // The images of the folder that has just taken its first file, named on a worker while
    // its other files come; the folder's closing, which is sure to come now, tells their
    // outcomes.
    void startFolderImages();
    // Whether nothing the build reads can be changed by a folder image named before the
    // folder's closing: every entry there and outside the album and resource folders.
    bool imagesMayComeEarly();
    void Scrive_Menu();
    QByteArray menuText(const ResourceSet::Template &menuTemplate);
    // A template cut into the runs of lines that every page takes as they are, each run
    // joined with its line ends, and the lines with markers between them, which each page
    // rewrites: a page is then made with a few appends and written at once.
    struct SplitTemplate {
        struct Piece {
            QByteArray fixed;
            int markedLine = -1;  // the line to rewrite, instead of fixed
        };
        QList<Piece> pieces;
        qsizetype size = 0;
    };
    const SplitTemplate &splitTemplate(const QString &listed, const ResourceSet::Template &read);
    // Writes the page or menu made from a template: `rewrite` gives each marked line.
    QByteArray fromTemplate(const SplitTemplate &split, const ResourceSet::Template &read,
                            const std::function<QByteArray(const QByteArray &, const LineMarkers &)> &rewrite);
    static qint64 imageKey(int closing, int image) { return -1 - (qint64(closing) * 8 + image); }
    QByteArray Link_Precedente(const QByteArray &line, qsizetype at);

    bool upper() const { return m_form.upperCase(); }
    double maxFiles() const;  // M, files per album folder

    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;
    ResourceSet &m_resources;
    ListedFiles &m_listed;

    // Working state of the run.
    QString Voce;  // the entry being placed, its file name in the chosen case
    QString Nome_File;  // file-name part of Voce
    QString Cartella_Voce;  // folder part of Voce
    QString Sotto_Cartella;  // Cartella_Voce below the base folder
    QString Estensione;  // upper-case extension of a cell's file
    QString Etichetta;  // text of the latest picture cell
    int N_Celle = 0;  // cells in the current table row
    int N_Cartella = 1;  // album folder being filled
    int Pos_Cartella = 0;  // files placed in it
    QString Cartella_Album;  // its full path
    bool Ultima_Cartella = false;
    int Tentativo = 0;  // fallbacks tried for the page

    std::unique_ptr<LineWriter> m_page;
    QString m_pagePath;  // the page created, at its fallback path after a recovery
    QString m_requestedPage;  // Nome_Pagina as the build asked for it
    bool m_pageWritten = false;
    bool m_keptExistingPage = false;
    int m_recoveryWarnings = 0;  // the page's recovery boxes, shown before the build's figures start
    bool m_busy = false;
    bool m_began = false;
    bool m_stopped = false;
    // Failures of the picture pages' and the menus' own files are told once per build: on
    // a full disk each of them fails, for one cause.
    bool m_picturePageFailureShown = false;
    bool m_menuFailureShown = false;

    QStringList m_entries;  // the list, as it stood when the run began
    QList<int> m_nonBlank;  // indexes of the entries that are not blank
    int m_current = -1;  // index into m_nonBlank of the entry being placed
    // The current folder's files, by position: their copy extensions and their indexes
    // into m_nonBlank. Its pages are written as if every later copy succeeded, and written
    // again where a later one failed.
    QStringList m_placed;
    QList<int> m_placedFrom;
    // No file comes any more: a position not taken stays empty, and the folder that took
    // the last file is the last one.
    bool m_noMoreFiles = false;
    // The full folder closed last, and whether it was closed as the last folder.
    struct Closed {
        int folder = 0;
        QString albumPath;
        QStringList placed;
        bool asLast = false;
    };
    Closed m_lastClosed;
    int m_madeFolder = 0;  // the album folder this run made last
    int m_nextPosition = 0;  // list position where the next entry is looked for
    int m_startedCount = 0;  // entries that are not blank, taken so far

    std::optional<CopyPipeline> m_copy;  // made once the output folder is final
    int m_stagedUpTo = 0;  // entries (among those not blank) read ahead so far
    int m_closings = 0;  // folders whose images were copied
    int m_imagesStagedFor = 1;  // the folder closings whose images are read ahead, up to
    bool m_imagesEarly = false;
    QHash<QString, SplitTemplate> m_split;
    void reportFilms();
    ImageMaker *m_images = nullptr;
    std::pair<int, int> m_imagesReported{0, 0};
    Started m_started;  // the file whose copy runs
    Started m_placing;  // the file being placed, once its copy is done
    // What the copies, the pages and the closings write to and read from, for mayTakeAhead.
    QList<FileId> m_resourceFolders;
    QHash<QString, FileId> m_folderIds;
    QSet<QString> m_entryFolders;  // the folders of the entries, case folded, once needed
};

}  // namespace gal
