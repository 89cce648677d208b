#include "qt_platform.h"

#include "native_path.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QUrl>

namespace gal {

namespace {

bool g_quitting = false;

QString shownText(const QString &text)
{
    // Carriage returns break the line on screen; the message keeps its own text. A name
    // that is not UTF-8 shows its odd bytes as U+FFFD.
    QString shown = shownPath(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

// The program's window, also while none of its windows is active: right after a message
// box closes, Qt knows no active window until the window manager gives the focus back, and
// a box without a parent opens in the middle of the screen instead of over the window.
QWidget *dialogParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

int runBox(const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), shownText(text), buttons, dialogParent());
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

}  // namespace

void QtEvents::requestQuit()
{
    g_quitting = true;
    QCoreApplication::quit();
}

void QtMessages::beep()
{
    QApplication::beep();
}

void QtMessages::showOk(const QString &text)
{
    runBox(text, QMessageBox::Ok);
}

bool QtMessages::askYesNo(const QString &text)
{
    return runBox(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtCursor::setBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_depth;
    } else if (m_depth > 0) {
        QApplication::restoreOverrideCursor();
        --m_depth;
    }
}

QtEvents::QtEvents()
{
    m_sinceLast.start();
}

bool QtEvents::process()
{
    if (m_sinceLast.elapsed() >= 20) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_sinceLast.restart();
    }
    return !g_quitting;
}

bool QtEvents::quitting() const
{
    return g_quitting;
}

double QtScreen::widthPixels() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0.0;
}

QString QtPickers::filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                              const QString &pattern2, int)
{
    QFileDialog dialog(dialogParent(), caption, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters{pattern1};
    if (pattern2 != pattern1)
        filters.append(pattern2);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPickers::fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2)
{
    QFileDialog dialog(dialogParent(), QString(), startFolder);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters{pattern1};
    if (pattern2 != pattern1)
        filters.append(pattern2);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool QtPageViewer::openWithDesktop(const QString &page)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
}

bool QtPageViewer::openWithCommand(const QString &page)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(page).absoluteFilePath()});
}

}  // namespace gal
