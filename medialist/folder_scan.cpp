#include "medialist/list_commands.h"

#include "platform/file_types.h"
#include "platform/text_rules.h"

#include <QScopeGuard>

#include <algorithm>

namespace gal {

namespace {

// The deepest level below the starting folder that is still read.
constexpr int maxDepth = 50;

bool isAscii(QStringView text)
{
    char16_t high = 0;
    for (const QChar c : text)
        high |= c.unicode();
    return high < 0x80;
}

// Whether a plain ASCII text in upper case is `upper`, compared in place.
bool asciiUpperCaseIs(QStringView text, QStringView upper)
{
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
        m_filter.knownTypes = m_filter.trimmed == u"*";
    }
    return m_filter;
}

bool ListCommands::fileMatches(QStringView name)
{
    // The type is everything after the first ".": Foto.2005.jpg is of type 2005.JPG.
    // A loop of our own: names are short, and the library's search costs more to set up.
    qsizetype dot = 0;
    while (dot < name.size() && name[dot] != u'.')
        ++dot;
    if (dot == name.size())
        return false;
    const QStringView type = trimBlanks(name.sliced(dot + 1));
    const Filter &filter = currentFilter();
    static const QStringList &starTypes = filetypes::listedByStar();
    if (!isAscii(type)) {
        const QString upper = type.toString().toUpper();
        return filter.knownTypes ? starTypes.contains(upper) : upper == filter.upper;
    }
    if (!filter.knownTypes)
        return asciiUpperCaseIs(type, filter.upper);
    return std::any_of(starTypes.begin(), starTypes.end(),
                       [&](const QString &known) { return asciiUpperCaseIs(type, known); });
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

    // One listing serves both passes, so no two enumerations are ever open at once. Each
    // depth keeps its listing's room for the next folder at that depth until the whole
    // scan is over. The listing is done with before the first subfolder is entered.
    const auto release = qScopeGuard([this, outermost = Livello == 0] {
        if (outermost) {
            m_listings = {};
            m_records.clear();
        }
    });
    if (qsizetype(m_listings.size()) <= Livello)
        m_listings.resize(size_t(Livello) + 1);
    if (qsizetype(m_records.size()) <= Livello)
        m_records.resize(size_t(Livello) + 1);
    m_records[size_t(Livello)].reset();
    const SiteRecord *site = Livello > 0 ? m_records[size_t(Livello) - 1].get() : nullptr;
    FolderListing &listing = m_listings[size_t(Livello)];
    const FsError failure = m_platform.fs.enumerate(folder, listing, [this] { return keepGoing(); });
    if (m_stopped)
        return;
    if (const FsError e = failure) {
        if (Livello == 0) {
            m_startFailure = e;
            m_startFolder = folder;
        } else {
            m_unreadable.append({folder, e});
        }
        return;
    }

    if (!currentFilter().trimmed.isEmpty()) {
        for (qsizetype i = 0; i < listing.fileCount(); ++i) {
            const QStringView name = listing.file(i);
            if (!fileMatches(name)) {
                m_platform.progress.scanPassedOver(name);
                continue;
            }
            if (site && site->holdsWebImage(QString(folder).append(name)))
                continue;
            m_form.listAppend(folder, name);
            m_platform.progress.scanListed();
            if (!keepGoing())
                return;
        }
    }

    // Every subfolder is known before the first is entered.
    QStringList subfolders;
    subfolders.reserve(listing.folderCount());
    for (qsizetype i = 0; i < listing.folderCount(); ++i)
        subfolders.append(QString(folder).append(listing.folder(i)));
    listing.clear();
    if (subfolders.isEmpty())
        return;
    if (m_platform.fs.kind(folder + SiteRecord::fileName()) == PathKind::File)
        m_records[size_t(Livello)] = std::make_unique<SiteRecord>(folder);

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
