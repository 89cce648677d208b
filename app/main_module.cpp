/*
 * Starts the windowed program. Help and version are answered before a QApplication exists; the
 * other arguments are checked once there is one, and a folder given there fills the input box
 * before the window shows. The order of the locals in Main matters, because they are destroyed in
 * reverse.
 */
#include "app/main_module.h"

#include "app/command_line.h"
#include "app/frmalbum.h"
#include "app/quit_signals.h"
#include "app/window_aids.h"
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace gal {

// Needs the application object: it becomes the translator's parent and deletes it. A second call
// finds the translator still alive and loads nothing.
bool installItalianQtTexts()
{
    // Gone with the application object that owned it, as after the command line's own.
    static QPointer<QTranslator> qtTexts;
    if (qtTexts)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the empty translator would stay a child of the application until that ends.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

int Main(int argc, char **argv)
{
    if (const std::optional<int> answered = answerHelpOrVersion(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral(GAL_APP_ID));

    installItalianQtTexts();
    QString inputFolder;
    if (const std::optional<int> refused = refuseOtherArguments(&inputFolder))
        return *refused;

    QtPlatform realPlatform;
    Platform platform = realPlatform.platform();
    SharedState state;
    frmALBUM window(state, platform);
    if (!inputFolder.isEmpty())
        setInputFolder(window.controls(), state, inputFolder);
    // Made after the window, so destroyed before it: no signal can call into a window already
    // gone.
    QuitSignals endOnSignals([&window] { window.cmdFINE_Click(); });
    window.show();
    return app.exec();
}

}  // namespace gal
