// The page of the album (Nome_Pagina): Crea_Pagina, which writes its header, its table of
// cells with the album folders beside it, and its footer.
#include "generation/album_naming.h"
#include "generation/page_run.h"
#include "platform/text_rules.h"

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
    if (m_writer)
        m_writer->drain();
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

}  // namespace gal
