#pragma once

#include "generation/entry_schedule.h"
#include "generation/listed_files.h"
#include "generation/resources.h"
#include "generation/site_writer.h"
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

namespace gal {

// One run of the page writer: the page with its table of cells, and beside it the album
// folders with the copies, the picture pages and the menus. Which entry is copied when and
// where is the schedule's (entry_schedule.h); the routines of the run write what each copy
// brings, on the run's own state below, which starts afresh with every run. Their files:
// crea_pagina.cpp (the page), output_recovery.cpp (the page's file and its fallbacks),
// entry_placing.cpp (the entries in turn), page_cells.cpp (the table's cells),
// album_folders.cpp (the places and the picture pages), folder_menus.cpp (a folder's
// closing), page_templates.cpp (the templates cut for the pages), image_handoff.cpp (the
// copies handed to the image maker).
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

    // The entries, taken in turn from the schedule: each file is copied into its place
    // first; its cell, its picture page and, when it fills its folder, the folder's closing
    // follow once the copy is done.
    void placeEntries();
    void closeLastFolder();
    void processEvents();
    void takeStarted(const EntrySchedule::Entry &copied);
    void Separa_Percorso();
    // The copies handed to the image maker, its figures, and the site's data at the end.
    void giveToImages();
    void waitForImages();
    void writeSiteData();
    void reportImages();
    void reportFilms();
    // The page's table.
    void writeCell(const QString &copyInFolder);
    void Apri_Cella(QByteArray &cell) const;
    void Chiudi_Cella(QByteArray &cell) const;

    // The album folders.
    void Aggiungi_File_Cartella();
    void copyFailed(const FsError &e);
    bool fillsFolder(int position) const { return position >= maxFiles(); }
    // The picture page of a position of the current folder, its failure reported.
    void writePicturePage(int position);
    void Copia_Pagina_Immagine(const QString &templateListed, const QString &destination, int position);
    // A page or a menu of the current folder, written by m_writer (see site_writer.h);
    // `told` sees to the outcome of the file's own write.
    void writeWhole(const QString &path, QByteArray bytes, std::function<void(const FsError &)> told);
    // The same for a file given in pieces, joined on the writer's thread.
    void writeWhole(const QString &path, QByteArrayList pieces, std::function<void(const FsError &)> told);
    // A failure of the album folders, told after those of the writes given before it.
    void pagesFailure(const QString &message);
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
    void Scrive_Menu();
    QByteArray menuText(const ResourceSet::Template &menuTemplate);
    // A template cut into the runs of lines that every page takes as they are, each run
    // joined with its line ends, and the lines with markers between them, which each page
    // rewrites: a page is then made of a few pieces and written at once.
    struct SplitTemplate {
        struct Piece {
            QByteArray fixed;
            int markedLine = -1;  // the line to rewrite, instead of fixed
        };
        QList<Piece> pieces;
    };
    const SplitTemplate &splitTemplate(const QString &listed, const ResourceSet::Template &read);
    // Writes the page or menu made from a template: `rewrite` gives each marked line.
    QByteArray fromTemplate(const SplitTemplate &split, const ResourceSet::Template &read,
                            const std::function<QByteArray(const QByteArray &, const LineMarkers &)> &rewrite);
    // The same in its pieces, in order: the template's fixed text shared, not copied (a
    // picture page is mostly that), and each marked line rewritten, with its line end.
    QByteArrayList
    piecesFromTemplate(const SplitTemplate &split, const ResourceSet::Template &read,
                       const std::function<QByteArray(const QByteArray &, const LineMarkers &)> &rewrite);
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

    int m_current = -1;  // index among the schedule's entries of the entry being placed
    // The current folder's files, by position: their copy extensions and their indexes
    // among the schedule's entries. Its pages are written as if every later copy succeeded, and written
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
    QHash<QString, SplitTemplate> m_split;
    ImageMaker *m_images = nullptr;
    std::pair<int, int> m_imagesReported{0, 0};
    std::optional<EntrySchedule> m_schedule;  // made once the output folder is final
    std::unique_ptr<SiteWriter> m_writer;  // the pages and menus, while the entries are placed
    EntrySchedule::Entry m_placing;  // the file being placed, once its copy is done
};

}  // namespace gal
