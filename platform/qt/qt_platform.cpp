#include "qt_platform.h"

#include "native_path.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace gal {

namespace {

const char *const usableProperty = "galUsableUnderDialogs";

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

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// While a box or a dialog is up, input to the program's other windows is held back as a
// modal box would hold it, except for the controls that must stay usable: a modal box
// would also keep the window manager from closing the window, and the exit from working.
class InputGuard : public QObject {
public:
    explicit InputGuard(QDialog *dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
    ~InputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isInput(event->type()) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        QWidget *window = widget->window();
        // The dialog itself, its popups and its own boxes take input.
        if (!m_dialog || window == m_dialog || window->windowType() != Qt::Window)
            return false;
        for (QWidget *w = widget; w; w = w->parentWidget())
            if (w->property(usableProperty).toBool())
                return false;
        return true;
    }

private:
    QPointer<QDialog> m_dialog;
};

}  // namespace

void usableUnderDialogs(QWidget *control)
{
    control->setProperty(usableProperty, true);
}

QtEvents::QtEvents()
{
    m_sinceLast.start();
}

bool QtEvents::process()
{
    // Counted from the start of the last round, so that the window never waits more than
    // about 20 ms for its events however long a round takes.
    if (m_sinceLast.elapsed() >= 18) {
        m_sinceLast.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return !m_quitting;
}

bool QtEvents::quitting() const
{
    return m_quitting;
}

void QtEvents::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    for (QEventLoop *loop : std::as_const(m_dialogLoops))
        loop->quit();
    QCoreApplication::quit();
}

int QtEvents::runDialog(QDialog &dialog)
{
    if (m_quitting)
        return QDialog::Rejected;
    InputGuard guard(&dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    m_dialogLoops.append(&loop);
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec(QEventLoop::DialogExec);
    m_dialogLoops.removeOne(&loop);
    if (m_quitting) {
        dialog.hide();
        return QDialog::Rejected;
    }
    return dialog.result();
}

void QtMessages::beep()
{
    QApplication::beep();
}

void QtMessages::showOk(const QString &text)
{
    if (m_events.quitting())
        return;
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), shownText(text), QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    m_events.runDialog(box);
}

bool QtMessages::askYesNo(const QString &text)
{
    if (m_events.quitting())
        return false;
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), shownText(text), QMessageBox::Yes | QMessageBox::No,
                    dialogParent());
    box.setTextFormat(Qt::PlainText);
    m_events.runDialog(box);
    return !m_events.quitting() && box.clickedButton() == box.button(QMessageBox::Yes);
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

double QtScreen::widthPixels() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0.0;
}

QString QtPickers::folderButtonText()
{
    return QStringLiteral("Scegli cartella");
}

QString QtPickers::filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                              const QString &pattern2, int, Pick pick)
{
    return this->pick(caption, startFolder, pattern1, pattern2, true, pick);
}

QString QtPickers::fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2)
{
    return pick(QString(), startFolder, pattern1, pattern2, false, Pick::FileOrFolder);
}

QString QtPickers::pick(const QString &caption, const QString &startFolder, const QString &pattern1,
                        const QString &pattern2, bool existingFile, Pick pick)
{
    if (m_events.quitting())
        return QString();
    QFileDialog dialog(dialogParent(), caption, startFolder);
    dialog.setFileMode(existingFile ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters{pattern1};
    if (pattern2 != pattern1)
        filters.append(pattern2);
    dialog.setNameFilters(filters);

    // The file dialog opens a folder that is picked or typed; this button takes it: the
    // folder typed in the name box, else the one selected in the list, else the one shown.
    QString folder;
    if (pick == Pick::FileOrFolder) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
            QPushButton *take = buttons->addButton(folderButtonText(), QDialogButtonBox::ActionRole);
            take->setObjectName(QStringLiteral("folderButton"));
            QObject::connect(take, &QPushButton::clicked, &dialog, [&dialog, &folder] {
                const QDir shown = dialog.directory();
                QString chosen = shown.absolutePath();
                const auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                const QString typed = nameBox ? nameBox->text().trimmed() : QString();
                const auto *model = dialog.findChild<QFileSystemModel *>();
                const QList<QAbstractItemView *> views = dialog.findChildren<QAbstractItemView *>();
                if (!typed.isEmpty()) {
                    // A file typed or selected gives its folder, as picking it would.
                    const QFileInfo info(QDir::cleanPath(shown.absoluteFilePath(typed)));
                    if (info.isDir())
                        chosen = info.absoluteFilePath();
                    else if (info.exists())
                        chosen = info.absolutePath();
                    else
                        return;  // nothing of that name: the user types again
                } else if (model) {
                    for (const QAbstractItemView *view : views) {
                        if (!view->isVisible() || view->model() != model || !view->selectionModel())
                            continue;
                        // The list selects one cell of a row, the details view the whole row.
                        QModelIndexList names;
                        for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                            if (index.column() == 0)
                                names.append(index);
                        if (names.size() == 1 && model->isDir(names.first()))
                            chosen = model->filePath(names.first());
                    }
                }
                folder = chosen.endsWith(u'/') ? chosen : chosen + u'/';
                static_cast<QDialog &>(dialog).done(QDialog::Accepted);
            });
        }
    }
    if (m_events.runDialog(dialog) != QDialog::Accepted)
        return QString();
    if (!folder.isEmpty())
        return folder;
    return dialog.selectedFiles().isEmpty() ? QString() : dialog.selectedFiles().constFirst();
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
