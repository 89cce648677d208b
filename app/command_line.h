#pragma once

#include <QString>
#include <optional>

namespace gal {

// The program is used from its window, or builds a site from the command line with
// --build. -h/--help and -v/--version are answered in Italian on standard output before
// any window or display is needed. Returns the exit code when one of them was given.
std::optional<int> answerHelpOrVersion(int argc, char **argv);

// One folder (or a file, whose folder is taken) may follow, as a file manager or the
// desktop entry passes it: the window opens with it as the input folder, put into
// `inputFolder`. Anything else that is left on the command line once Qt has taken its own
// options (-platform, -style, ...) is refused with a message on standard error, so that
// a user who passes a mistyped option learns that it was not used. Needs the application
// object; returns the exit code when something was refused.
std::optional<int> refuseOtherArguments(QString *inputFolder = nullptr);

// Whether the command line asks for a build without the window (--build).
bool asksForBuild(int argc, char **argv);

// The build from the command line: the window's scan and build commands over the
// platform on a terminal (platform/terminal), with no display, no window and no platform
// plugin. Returns the exit code: 0 built; 1 built with warnings; 2 bad options or
// settings, or nothing to build; 3 an existing page left alone; 4 ended by a signal.
int buildFromCommandLine(int argc, char **argv);

}  // namespace gal
