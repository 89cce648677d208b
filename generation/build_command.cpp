#include "generation/build_command.h"

#include "generation/album_naming.h"
#include "generation/image_maker.h"
#include "generation/listed_files.h"
#include "generation/page_run.h"
#include "generation/resources.h"
#include "generation/site_lock.h"
#include "platform/site_record.h"
#include "platform/text_rules.h"

#include <cmath>

namespace gal {

OutputName outputName(const QString &boxText, bool upper)
{
    const QString name = trimBlanks(boxText);
    OutputName out;
    out.Path_Output = folderPart(name);
    out.Nome_Output = inCase(fileNamePart(name), upper);
    const qsizetype dot = out.Nome_Output.indexOf(u'.');
    out.Nome_Pagina = (dot < 0 ? out.Nome_Output : out.Nome_Output.left(dot)) + inCase(QStringLiteral(".htm"), upper);
    return out;
}

QString startOutputPage(const FileSystem &fs)
{
    if (fs.canWrite(fs.programFolder()))
        return fs.programFolder() + QStringLiteral("/index.htm");
    return fs.picturesFolder() + QStringLiteral("/Galventorium/index.htm");
}

QString fallbackFolder(const FileSystem &fs) { return fs.homeFolder() + QStringLiteral("/Galventorium"); }

void BuildCommand::refuse(const QString &reason)
{
    m_platform.messages.beep();
    m_platform.messages.showOk(reason);
}

void BuildCommand::Command1_Click()
{
    if (m_running)
        return;
    if (textValue(m_form.text(TextBox::txtNUM_FILE)) == 0) {
        refuse(QStringLiteral("Nessun files da elaborare !!!"));
        return;
    }
    const double M = textValue(m_form.text(TextBox::txtMAX_N_FILES));
    // Folder numbers have four digits and positions three: more would write over the first.
    if (!(M >= 1 && M <= naming::maxPosition)) {
        refuse(QStringLiteral("Il numero massimo di files per cartella deve essere compreso tra 1 e ")
               + QString::number(naming::maxPosition) + QStringLiteral(" !!!"));
        return;
    }
    const int entries = m_form.listCount();
    // A folder is full at the first whole number of files not below M.
    if (std::ceil(entries / std::ceil(M)) > naming::maxFolder) {
        refuse(QStringLiteral("L'elenco richiede piu' di ") + QString::number(naming::maxFolder)
               + QStringLiteral(" cartelle: aumentare il numero massimo di files per cartella !!!"));
        return;
    }
    OutputName out = outputName(m_form.text(TextBox::txtNOME_FILE_HTM), m_form.upperCase());
    if (!out.Path_Output.isEmpty()) {
        // A relative folder means what it meant when the box was read: below the folder
        // current now, before the build makes the output folder current.
        out.Path_Output = m_platform.fs.absolute(out.Path_Output);
        // The start value's folder below the pictures folder is the program's to make.
        const QString startFolder = folderPart(startOutputPage(m_platform.fs));
        if (out.Path_Output == startFolder && !m_platform.fs.isFolder(startFolder)) {
            const QString pictures = m_platform.fs.picturesFolder();
            if (!m_platform.fs.isFolder(pictures))
                m_platform.fs.makeDir(pictures);
            m_platform.fs.makeDir(startFolder.chopped(1));
        }
        if (FsError e = m_platform.fs.setCurrent(out.Path_Output)) {
            refuse(QStringLiteral("La cartella di output ") + out.Path_Output
                   + QStringLiteral(" non esiste o non e' accessibile !!!\r\r ERR=") + errText(e));
            return;
        }
    }

    // One build at a time into a folder: a second one would mix its pages and images with
    // the first one's. The lock ends with the build, or with the program however it ends.
    SiteLock lock(out.Path_Output);
    if (lock.taken()) {
        refuse(QStringLiteral("Nella cartella di output ")
               + (out.Path_Output.isEmpty() ? QStringLiteral("./") : out.Path_Output)
               + QStringLiteral(" e' gia' in corso un'altra Creazione INDEX.HTM !!!\r\rAttendere che finisca, "
                                "oppure scegliere un'altra cartella."));
        return;
    }
    removeLeftovers(out.Path_Output);

    m_state.Path_Output = out.Path_Output;
    m_state.Nome_Output = out.Nome_Output;
    m_state.N_Elenco = entries;
    m_state.Inizio_Pagina = 1;
    m_state.Fine_Pagina = m_state.N_Elenco;
    m_state.Nome_Pagina = out.Nome_Pagina;

    m_running = true;
    m_form.lockForBuild(true);
    SiteRecord record(m_state.Path_Output);
    {
        ListedFiles listed(m_platform.fs, m_form.listEntries());
        listed.useRecord(&record);
        ResourceSet resources(m_form, m_platform.fs);
        ImageMaker images(listed, m_form.upperCase(), ImageCache::folderFor(m_platform.fs.homeFolder()));
        PageRun run(m_form, m_state, m_platform, resources, listed);
        run.makeImagesWith(&images);
        run.Crea_Pagina();
        const bool ending = m_platform.events.quitting();
        // A program that ends during the build still leaves a site that works, resources
        // included; one that ends during a question before it leaves everything as it was.
        if (run.began() || !ending) {
            if (run.began())
                m_platform.progress.buildResources();
            Copia_Risorse(m_form, m_state, m_platform, resources, listed);
            if (run.began()) {
                m_platform.progress.buildKeptAside(int(record.keptAside().size()));
                m_platform.progress.buildEnded();
            }
        }
        // A page this build wrote is offered, and the old page the user chose to keep; not
        // one it failed to write, nor one that is not there at all.
        if (!ending && !m_platform.events.quitting() && (run.pageWritten() || run.keptExistingPage())) {
            const QString page = m_state.Path_Output + m_state.Nome_Pagina;
            if (m_platform.messages.askYesNo(QStringLiteral("Visualizzo la pagina creata ") + page
                                             + QStringLiteral(" (S/N) ")))
                m_platform.viewer.open(page);
            m_form.setEnabled(Button::Command5, true);
        }
    }
    // After the image maker's end, which writes the last of them.
    record.save();
    m_form.lockForBuild(false);
    m_running = false;
}

}  // namespace gal
