#pragma once

#include <QString>
#include <optional>

namespace gal {

// The program is used from its window; the command line knows only -h/--help and
// -v/--version, answered in Italian on standard output before any window or display is
// needed. Returns the exit code when one of them was given.
std::optional<int> answerHelpOrVersion(int argc, char **argv);

// One folder (or a file, whose folder is taken) may follow, as a file manager or the
// desktop entry passes it: the window opens with it as the input folder, put into
// `inputFolder`. Anything else that is left on the command line once Qt has taken its own
// options (-platform, -style, ...) is refused with a message on standard error, so that
// a user who passes a mistyped option learns that it was not used. Needs the application
// object; returns the exit code when something was refused.
std::optional<int> refuseOtherArguments(QString *inputFolder = nullptr);

}  // namespace gal
