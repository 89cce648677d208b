#pragma once

#include "file_system.h"
#include "messages.h"
#include "progress.h"
#include "ui_services.h"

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

}  // namespace gal
