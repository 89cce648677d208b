#pragma once

namespace gal {

// The start-up routine: loads the window, shows it and runs the program until it ends.
int Main(int argc, char **argv);

}  // namespace gal
