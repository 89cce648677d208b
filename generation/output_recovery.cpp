// The page's own file: the question about a page that is there, and the fallback folders
// below the home folder where the page cannot be created.
#include "generation/build_command.h"
#include "generation/page_run.h"
#include "generation/up_to_date.h"
#include "platform/text_rules.h"

namespace gal {

namespace {

QString existingPageQuestion(const QString &page)
{
    return QStringLiteral("Elenco  ") + page + QStringLiteral("  gia' esistente, continuo (S/N)");
}

bool readOnlyOrMissingFolder(const FsError &e)
{
    return e.number == err::PathFileAccess || e.number == err::PathNotFound;
}

}  // namespace

bool PageRun::existingPageCheck()
{
    if (!m_platform.fs.openRead(m_state.Path_Output + m_state.Nome_Pagina))
        return true;
    m_platform.messages.beep();
    const bool goOn = m_platform.messages.askYesNo(existingPageQuestion(m_state.Path_Output + m_state.Nome_Pagina));
    m_keptExistingPage = !goOn;
    return goOn;
}

bool PageRun::createPage()
{
    Tentativo = 0;
    QString path = m_state.Path_Output + m_state.Nome_Pagina;
    for (;;) {
        // A page that is one of the listed files would destroy a file the build reads.
        FsError e = m_listed.guard(path);
        if (!e)
            m_page = uptodate::keepingSame(m_platform.fs, m_listed, path, &e);
        if (m_page) {
            m_pagePath = path;
            if (Tentativo > 0) {
                // The album folders, the resource copies and the viewer follow the page.
                m_state.Path_Output = folderPart(path);
                m_state.Nome_Pagina = fileNamePart(path);
            }
            return true;
        }
        closePage();
        m_platform.messages.beep();
        Messages &messages = m_platform.messages;
        // Told once the build's figures start.
        ++m_recoveryWarnings;
        if (!readOnlyOrMissingFolder(e) || Tentativo >= 2) {
            // Nothing more to try: the run goes on without a page.
            messages.showOk(QStringLiteral("Errore in registrazione Elenco ") + path + QStringLiteral("\r\r ERR=")
                            + errText(e));
            return true;
        }
        // The fixed place of the retries is a folder of the program's below the home folder,
        // so that a site never lands among the home folder's own files.
        const QString home = fallbackFolder(m_platform.fs);
        if (!m_platform.fs.isFolder(home))
            m_platform.fs.makeDir(home);
        if (Tentativo == 0) {
            messages.showOk(QStringLiteral("Errore in registrazione Elenco (forse e' un CD-ROM) ") + path
                            + QStringLiteral("\r\rTento di registrare sul disco C: \r\r ERR=") + errText(e));
            path = home + m_platform.fs.absolute(path);
        } else {
            messages.showOk(QStringLiteral("Errore in registrazione Elenco (non esiste stessa cartella) ") + path
                            + QStringLiteral("\r\rTento di registrare sul disco con il nome C:\\index.htm \r\r ERR=")
                            + errText(e));
            path = home + QStringLiteral("/index.htm");
        }
        ++Tentativo;
        // A fallback never replaces a page of the user's without asking.
        if (m_platform.fs.openRead(path)) {
            messages.beep();
            if (!messages.askYesNo(existingPageQuestion(path)))
                return false;
        }
    }
}

}  // namespace gal
