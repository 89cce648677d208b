#include "main_module.h"

#include "frmalbum.h"
#include "qt/qt_platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace gal {

int Main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());

    // Qt's own texts (Si/No, the file dialog) in Italian.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QtPlatform realPlatform;
    Platform platform = realPlatform.platform();
    SharedState state;
    frmALBUM window(state, platform);
    window.show();
    return app.exec();
}

}  // namespace gal
