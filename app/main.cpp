/*
 * Sends a request to build to the command line, with help and version answered first, and anything
 * else to the window.
 */
#include "app/command_line.h"
#include "app/main_module.h"

int main(int argc, char **argv)
{
    if (gal::asksForBuild(argc, argv)) {
        if (const std::optional<int> answered = gal::answerHelpOrVersion(argc, argv))
            return *answered;
        return gal::buildFromCommandLine(argc, argv);
    }
    return gal::Main(argc, argv);
}
