#pragma once

#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

#include <QLabel>
#include <QRadioButton>
#include <QString>

class QWidget;

namespace gal {

// An option button that runs a command of the list: its accessible actions run it too.
class CommandOption : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};

// The light blue copy under the credit, which a screen reader passes over.
class ShadowLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// What the window offers around its table of controls: Enter on the buttons and in the
// input box, Delete in the list, folders dropped from a file manager, tooltips
// on the cryptic captions, F1 for the user's guide, and what a screen reader is told.
void addWindowAids(QWidget &window, FormControls &form, SharedState &state, Platform &platform);

// The input folder that a dropped or given path stands for: a folder as it is, a file by
// its folder, with the closing separator; empty when the path names nothing here.
QString inputFolderFor(const QString &path);
// Sets the input folder as the folder picker does.
void setInputFolder(FormControls &form, SharedState &state, const QString &folder);

// The user's part of the README as a page of its own, written below `cacheFolder`; the
// page's path, or empty when no README is found. F1 opens it.
QString writeHelpPage(const QString &programFolder, const QString &cacheFolder);

}  // namespace gal
