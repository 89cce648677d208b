// Runs the tests of the logic libraries, without the window: a core application only.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // The builds keep their web images in the cache below the test's own home folder.
    unsetenv("XDG_CACHE_HOME");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
