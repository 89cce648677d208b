#pragma once

#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

namespace gal {

// The folder picker: the folder of the file the user points at becomes the input folder.
void folderPicker(FormControls &form, SharedState &state, Platform &platform);
// The output picker: the output page keeps its name and moves to the picked file's folder.
void outputPicker(FormControls &form, SharedState &state, Platform &platform);
// Opens the page of the last build in the browser; nothing before the first build.
void resultViewer(const SharedState &state, Platform &platform);

}  // namespace gal
