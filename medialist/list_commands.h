#pragma once

#include "platform/form_controls.h"
#include "platform/platform.h"
#include "platform/site_record.h"
#include "state/shared_state.h"

#include <memory>
#include <vector>

namespace gal {

// The folder scan and the commands that fill and trim the file list.
class ListCommands {
public:
    ListCommands(FormControls &form, SharedState &state, Platform &platform)
        : m_form(form), m_state(state), m_platform(platform)
    {
    }

    // Appends the matching files (or, with an empty extension box, the folders) of a
    // folder tree to the list.
    void Legge_Dir(const QString &Path_Ricerca);

    void cmdCONFERMA_Click();
    void cmdIns_File_Click();
    void cmdCANC_FILE_Click();
    void Command2_Click();
    void Option3_Click(int index);

    int Livello = 0;  // depth of the folder being scanned; 0 whenever no scan runs

private:
    // The extension box as the scan reads it for every file and subfolder: trimmed, and
    // in upper case for the comparison with a file's type.
    struct Filter {
        QString raw;
        QString trimmed;
        QString upper;
        bool knownTypes = false;  // "*": the known media types
    };
    const Filter &currentFilter();
    bool fileMatches(QStringView name);
    // Lets the window handle its events; false (and the scan stops) once the program ends.
    bool keepGoing();

    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;

    Filter m_filter;
    std::vector<FolderListing> m_listings;  // one for each depth of the running scan
    // The record of a site in the folder at each depth, if there is one: the web images of
    // its album folders, which the program made, are not the user's files to list.
    std::vector<std::unique_ptr<SiteRecord>> m_records;
    bool m_scanning = false;
    bool m_stopped = false;
    // The starting folder could not be read at all: told to the user by the scan command.
    FsError m_startFailure;
    QString m_startFolder;
    // Folders below it that could not be read, told once when the scan ends.
    QList<QPair<QString, FsError>> m_unreadable;
    void tellUnreadable();
};

}  // namespace gal
