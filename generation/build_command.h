#pragma once

#include "platform/form_controls.h"
#include "platform/platform.h"
#include "state/shared_state.h"

namespace gal {

// The output page as the box names it: its folder as typed, its file name in the chosen
// case, and the page name made of that file name up to its first "." with ".htm".
struct OutputName {
    QString Path_Output;
    QString Nome_Output;
    QString Nome_Pagina;
};
OutputName outputName(const QString &boxText, bool upper);

// The output box's start value: the page in the program folder where this user can write
// there (a build tree), else in a folder of the program's below the user's pictures folder
// (an installed program), which the build makes when it starts.
QString startOutputPage(const FileSystem &fs);
// The folder below the home folder where a page goes that cannot be written where asked.
QString fallbackFolder(const FileSystem &fs);

// The build of the site: the page, its album folders and the resource copies.
class BuildCommand {
public:
    BuildCommand(FormControls &form, SharedState &state, Platform &platform)
        : m_form(form), m_state(state), m_platform(platform)
    {
    }

    void Command1_Click();

private:
    // A beep and the reason, when the build cannot start.
    void refuse(const QString &reason);

    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;
    bool m_running = false;
};

}  // namespace gal
