#include "list_commands.h"

#include "text_rules.h"

#include <algorithm>
#include <array>

namespace gal {

namespace {

// The deepest level below the starting folder that is still read.
constexpr int maxDepth = 50;

const std::array<QString, 5> knownMediaTypes = {QStringLiteral("JPG"), QStringLiteral("BMP"),
                                                QStringLiteral("TIF"), QStringLiteral("GIF"),
                                                QStringLiteral("WMF")};

// Whether the text in upper case is `upper`. Plain ASCII, the common case, is compared
// in place; anything else goes through the full conversion.
bool upperCaseIs(QStringView text, QStringView upper)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return text.toString().toUpper() == upper;
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (c != upper[i].unicode())
            return false;
    }
    return true;
}

}  // namespace

const ListCommands::Filter &ListCommands::currentFilter()
{
    // The box is read afresh each time; only a changed text is trimmed and converted again.
    const QString raw = m_form.text(TextBox::txtESTENSIONE);
    if (raw != m_filter.raw) {
        m_filter.raw = raw;
        m_filter.trimmed = trimBlanks(raw);
        m_filter.upper = m_filter.trimmed.toUpper();
    }
    return m_filter;
}

bool ListCommands::fileMatches(const QString &name)
{
    // The type is everything after the first ".": Foto.2005.jpg is of type 2005.JPG.
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView type = trimBlanks(QStringView(name).sliced(dot + 1));
    const Filter &filter = currentFilter();
    if (filter.trimmed == u"*")
        return std::any_of(knownMediaTypes.begin(), knownMediaTypes.end(),
                           [&](const QString &known) { return upperCaseIs(type, known); });
    return upperCaseIs(type, filter.upper);
}

bool ListCommands::keepGoing()
{
    if (!m_platform.events.process())
        m_stopped = true;
    return !m_stopped;
}

void ListCommands::Legge_Dir(const QString &Path_Ricerca)
{
    if (Livello == 0) {
        m_stopped = false;
        m_startFailure = {};
        m_unreadable.clear();
    }
    if (Livello > maxDepth)
        return;

    QString folder = Path_Ricerca;
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    m_platform.progress.scanFolder(folder);

    // One listing serves both passes, so no two enumerations are ever open at once.
    QList<DirEntry> entries;
    if (const FsError e = m_platform.fs.enumerate(folder, entries)) {
        if (Livello == 0) {
            m_startFailure = e;
            m_startFolder = folder;
        } else {
            m_unreadable.append({folder, e});
        }
        return;
    }

    if (!currentFilter().trimmed.isEmpty()) {
        for (const DirEntry &entry : std::as_const(entries)) {
            if (entry.kind != DirEntry::File || !fileMatches(entry.name))
                continue;
            m_form.listAppend(folder + entry.name);
            m_platform.progress.scanListed();
            if (!keepGoing())
                return;
        }
    }

    // Every subfolder is known before the first is entered.
    QStringList subfolders;
    for (const DirEntry &entry : std::as_const(entries))
        if (entry.kind == DirEntry::Folder)
            subfolders.append(folder + entry.name);
    entries = {};
    if (subfolders.isEmpty())
        return;

    for (const QString &subfolder : std::as_const(subfolders)) {
        if (currentFilter().trimmed.isEmpty()) {
            m_form.listAppend(u'<' + trimBlanks(subfolder) + u'>');
            m_platform.progress.scanListed();
            if (!keepGoing())
                return;
        }
        ++Livello;
        Legge_Dir(subfolder);
        --Livello;
        if (m_stopped)
            return;
    }
    keepGoing();
}

}  // namespace gal
