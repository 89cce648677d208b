#include "main_module.h"

#include "frmalbum.h"
#include "qt/qt_platform.h"
#include "quit_signals.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace gal {

bool installItalianQtTexts()
{
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

int Main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());

    installItalianQtTexts();

    QtPlatform realPlatform;
    Platform platform = realPlatform.platform();
    SharedState state;
    frmALBUM window(state, platform);
    QuitSignals endOnSignals([&window] { window.cmdFINE_Click(); });
    window.show();
    return app.exec();
}

}  // namespace gal
