#pragma once

#include "generation/line_markers.h"
#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/platform.h"

#include <QByteArrayList>
#include <QHash>
#include <memory>

namespace gal {

class ListedFiles;
struct SharedState;

// The templates and images of the program folder. A file is looked up under its name in
// the chosen case first, then under the name as the resource set lists it, so that a
// site built in either case finds the set that names its files in that case.
class ResourceSet {
public:
    ResourceSet(FormControls &form, FileSystem &fs) : m_form(form), m_fs(fs) {}

    // The program folder + "/" + the name as listed: how messages name a resource.
    QString listedPath(const QString &listed) const;
    // The program folder + "/" + the name in the chosen case.
    QString chosenPath(const QString &listed) const;

    // Opens a template; pathUsed gets the file opened, or the chosen-case path when none
    // opens (error then holds the first failure).
    std::unique_ptr<LineReader> open(const QString &listed, QString *pathUsed = nullptr, FsError *error = nullptr);
    // The file to copy from: the first name that can be read, else the listed path.
    QString source(const QString &listed);
    // Whether the file to copy from can be read under either name.
    bool readable(const QString &listed);

    // A template read whole, once per build: its lines, the path read (or the chosen-case
    // path when none opens) and the failure of opening or reading it, if any.
    struct Template {
        QByteArrayList lines;
        QString path;
        FsError error;
        bool opened = false;
        // The markers of each line, for the files-per-folder value they were found with.
        QList<LineMarkers> markers;
        double markersFor = -1;
    };
    const Template &readTemplate(const QString &listed);
    // The same, with the markers of its lines found for maxPosition.
    const Template &readMarkedTemplate(const QString &listed, double maxPosition);

private:
    QString key(const QString &listed) const;
    struct Source {
        QString path;
        bool readable = false;
    };
    const Source &findSource(const QString &listed);

    FormControls &m_form;
    FileSystem &m_fs;
    QHash<QString, Source> m_sources;  // keyed by case and listed name
    QHash<QString, Template> m_templates;
};

// Copies the templates and images next to the page, under names in the chosen case. A
// resource missing from the program folder, a copy onto itself (the page in the program
// folder) and a destination that is a listed file are passed over without a word; a copy
// that cannot be written is told, once for all of them. The window's events are handled
// between the copies, and an ending program lets them finish.
void Copia_Risorse(FormControls &form, const SharedState &state, Platform &platform, ResourceSet &resources,
                   const ListedFiles &listed);

}  // namespace gal
