#pragma once

namespace gal {

// The start-up routine: loads the window, shows it and runs the program until it ends.
int Main(int argc, char **argv);

// Qt's own texts (the Si/No buttons, the file dialog) in Italian; false when the
// translation is not installed.
bool installItalianQtTexts();

}  // namespace gal
