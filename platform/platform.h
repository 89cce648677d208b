#pragma once

#include "platform/file_system.h"
#include "platform/form_controls.h"
#include "platform/messages.h"
#include "platform/progress.h"
#include "platform/ui_services.h"

namespace gal {

// Everything the commands reach outside themselves, handed to them by the window.
struct Platform {
    Messages &messages;
    Cursor &cursor;
    Events &events;
    Screen &screen;
    FileSystem &fs;
    Pickers &pickers;
    PageViewer &viewer;
    ProgressModel &progress;
};

// The file picker as the folder picker and the insert command open it, after a beep:
// at the folder of the input box, which becomes Path_Corrente, for every file. The full
// path chosen, or "".
QString pickInInputFolder(FormControls &form, Platform &platform, QString &Path_Corrente, Pick pick);

}  // namespace gal
