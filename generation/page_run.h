#pragma once

#include "file_system.h"
#include "form_controls.h"
#include "listed_files.h"
#include "platform.h"
#include "resources.h"
#include "shared_state.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

namespace gal {

// One run of the page writer: the page with its table of cells, and beside it the album
// folders with the copies, the picture pages and the menus. The routines of the run work
// on its own state below, which starts afresh with every run.
class PageRun {
public:
    PageRun(FormControls &form, SharedState &state, Platform &platform, ResourceSet &resources,
            ListedFiles &listed);
    ~PageRun();

    void Crea_Pagina();
    // The program began to end while the run was working; the run stopped there.
    bool stopped() const { return m_stopped; }

private:
    // Checks before anything is written.
    bool presenceCheck(const QString &listed);
    bool existingPageCheck();
    // Creates the page, with the fallbacks below the home folder; no page when all fail.
    // False when the user declined to replace a page found at a fallback path.
    bool createPage();
    void closePage();
    void writeLine(const QByteArray &line);
    void copyHeader();
    void copyFooter();
    void writeTableStart();

    // The entries.
    void placeEntries();
    void oneEntry(int position);
    void renameListed(const QString &listed);
    void Separa_Percorso();
    void writeCell(const QString &copyInFolder);
    void Apri_Cella();
    void Chiudi_Cella();

    // The album folders.
    void Aggiungi_File_Cartella();
    FsError Copia_Pagina_Immagine(const QString &templateListed, const QString &destination, int position,
                                  QString *templateUsed);
    QByteArray Estensione_Immagine(const QByteArray &line, qsizetype at, int position);
    QByteArray Link_Successivo(const QByteArray &line, qsizetype at);
    QByteArray imageReferences(const QByteArray &lineRead, const QByteArray &lineToWrite, const LineMarkers &marks);
    QString positionExtension(int position) const;

    // The folder menus.
    void Chiudi_Cartella();
    void Copia_Pulsanti();
    void Scrive_Menu();
    QByteArray Link_Precedente(const QByteArray &line, qsizetype at);

    bool upper() const { return m_form.upperCase(); }
    double maxFiles() const;    // M, files per album folder
    double listedCount() const; // NUM, the count box

    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;
    ResourceSet &m_resources;
    ListedFiles &m_listed;

    // Working state of the run.
    QString Voce;           // the entry being placed, its file name in the chosen case
    QString Nome_File;      // file-name part of Voce
    QString Cartella_Voce;  // folder part of Voce
    QString Sotto_Cartella; // Cartella_Voce below the base folder
    QString Estensione;     // upper-case extension of a cell's file
    QString Etichetta;      // text of the latest picture cell
    int N_Celle = 0;        // cells in the current table row
    int N_Cartella = 1;     // album folder being filled
    int Pos_Cartella = 0;   // files placed in it
    QString Cartella_Album; // its full path
    bool Ultima_Cartella = false;
    int Tentativo = 0;      // fallbacks tried for the page

    std::unique_ptr<LineWriter> m_page;
    QString m_requestedPage;  // Nome_Pagina as the build asked for it
    bool m_busy = false;
    bool m_stopped = false;

    QStringList m_entries;     // the list, as it stood when the run began
    QList<int> m_nonBlank;     // indexes of the entries that are not blank
    int m_current = -1;        // index into m_nonBlank of the entry being placed
    QStringList m_placed;      // copy extensions of the current folder's files, by position
};

}  // namespace gal
