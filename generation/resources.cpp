/*
 * Turns listed resource names into files that open, and copies the page resources to the output
 * folder. Paths and template contents are each remembered in a hash after one attempt, failures
 * included, so a file that appears later is not noticed. Both hashes are filled through open(),
 * the one place that tries the two spellings, and Copia_Risorse() takes its sources from the
 * remembered paths.
 */
#include "generation/resources.h"

#include "generation/album_naming.h"
#include "generation/listed_files.h"
#include "generation/up_to_date.h"
#include "platform/text_rules.h"
#include "state/shared_state.h"

namespace gal {

QString ResourceSet::listedPath(const QString &listed) const { return m_fs.programFolder() + u'/' + listed; }

QString ResourceSet::chosenPath(const QString &listed) const
{
    return m_fs.programFolder() + u'/' + inCase(listed, m_form.upperCase());
}

std::unique_ptr<LineReader> ResourceSet::open(const QString &listed, QString *pathUsed, FsError *error)
{
    const QString chosen = chosenPath(listed);
    FsError first;
    if (auto reader = m_fs.openRead(chosen, &first)) {
        if (pathUsed)
            *pathUsed = chosen;
        return reader;
    }
    const QString asListed = listedPath(listed);
    // With equal paths a second attempt would only repeat the first. A failure of this one is
    // dropped: the caller gets the error of the chosen-case name.
    if (asListed != chosen) {
        if (auto reader = m_fs.openRead(asListed)) {
            if (pathUsed)
                *pathUsed = asListed;
            return reader;
        }
    }
    if (pathUsed)
        *pathUsed = chosen;
    if (error)
        *error = first;
    return nullptr;
}

// The case goes into the key because the form is asked anew at each call: "a.htm" is kept as
// "Ua.htm" or "La.htm", and one never answers for the other.
QString ResourceSet::key(const QString &listed) const { return (m_form.upperCase() ? u'U' : u'L') + listed; }

const ResourceSet::Source &ResourceSet::findSource(const QString &listed)
{
    const QString k = key(listed);
    auto found = m_sources.constFind(k);
    if (found != m_sources.constEnd())
        return *found;
    Source source;
    // Opened only as a test; the reader is let go at once.
    source.readable = open(listed, &source.path) != nullptr;
    // open() has left the chosen-case path here, but a source that cannot be read is named as
    // listed.
    if (!source.readable)
        source.path = listedPath(listed);
    return *m_sources.insert(k, source);
}

QString ResourceSet::source(const QString &listed) { return findSource(listed).path; }

bool ResourceSet::readable(const QString &listed) { return findSource(listed).readable; }

const ResourceSet::Template &ResourceSet::readMarkedTemplate(const QString &listed, double maxPosition)
{
    readTemplate(listed);
    // readTemplate() has made sure of the entry, so this finds it and never adds an empty one.
    Template &t = m_templates[key(listed)];
    // Markers hold for one maxPosition: asking with 100 and then 200 finds them anew and replaces
    // them in the shared template, also for whoever still holds the earlier reference.
    if (t.markersFor != maxPosition || t.markers.size() != t.lines.size()) {
        t.markers.clear();
        t.markers.reserve(t.lines.size());
        for (const QByteArray &line : std::as_const(t.lines))
            t.markers.append(findMarkers(line, maxPosition));
        t.markersFor = maxPosition;
    }
    return t;
}

const ResourceSet::Template &ResourceSet::readTemplate(const QString &listed)
{
    const QString k = key(listed);
    auto found = m_templates.constFind(k);
    if (found != m_templates.constEnd())
        return *found;
    Template t;
    if (auto reader = open(listed, &t.path, &t.error)) {
        t.opened = true;
        QByteArray line;
        while (reader->readLine(line))
            t.lines.append(line);
        // A read that fails midway keeps the lines it got and leaves `opened` true, so `error` has
        // to be looked at too.
        t.error = reader->error();
    }
    return *m_templates.insert(k, t);
}

void Copia_Risorse(FormControls &form, const SharedState &state, Platform &platform, ResourceSet &resources,
                   const ListedFiles &listed)
{
    FileSystem &fs = platform.fs;
    bool told = false;
    // The program folder holds the resources already, and an installed one cannot be
    // written: a copy that fails there is no fault of the site.
    FileId outputFolder, programFolder;
    // Compared by file identity, not by path text, so another spelling of the same folder still
    // counts.
    const bool intoProgramFolder =
        fs.kind(state.Path_Output.isEmpty() ? QStringLiteral(".") : state.Path_Output, &outputFolder)
            == PathKind::Folder
        && fs.kind(fs.programFolder(), &programFolder) == PathKind::Folder && outputFolder == programFolder;
    for (const QString &name : naming::pageResources()) {
        platform.events.process();
        const QString source = resources.source(name);
        const QString destination = state.Path_Output + inCase(name, form.upperCase());
        // A copy in place already is left alone.
        const bool current = uptodate::copyCurrent(fs, listed, source, destination);
        const FsError e = current ? FsError{} : listed.copy(fs, source, destination);
        if (!e && !current)
            listed.wrote(destination);
        // `told` silences only the message: the remaining resources are still copied.
        if (!e || told || intoProgramFolder || !resources.readable(name) || listed.holds(destination))
            continue;
        // Two different paths can lead to one file; a failed copy between them has lost nothing.
        FileId from, to;
        if (fs.kind(source, &from) == PathKind::File && fs.kind(destination, &to) == PathKind::File && from == to)
            continue;
        told = true;
        platform.progress.buildWarning();
        platform.messages.showOk(QStringLiteral("Errore nella copia delle risorse ERR=") + errText(e)
                                 + QStringLiteral("\r\rCopia ") + source + u' ' + destination);
    }
}

}  // namespace gal
