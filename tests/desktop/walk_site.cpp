// The link walker of the tests as a command, for the checks that run the real program:
//   gal_walk_site ROOT
// Prints each reference that does not lead to its file; the exit code is 1 when there
// is any, or when the root holds no page.
#include "tests/site_walker.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: gal_walk_site ROOT\n", stderr);
        return 2;
    }
    const gal::test::SiteWalk walk = gal::test::walkSite(QString::fromLocal8Bit(argv[1]));
    std::printf("%lld pages, %d references, %lld broken\n", static_cast<long long>(walk.pages.size()), walk.references,
                static_cast<long long>(walk.broken.size()));
    if (!walk.broken.isEmpty())
        std::fputs(qPrintable(walk.report() + u'\n'), stdout);
    return walk.broken.isEmpty() && !walk.pages.isEmpty() ? 0 : 1;
}
