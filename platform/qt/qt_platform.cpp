#include "platform/qt/qt_platform.h"

#include "platform/native_path.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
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
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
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
    case QEvent::TabletRelease: return true;
    default: return false;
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

void usableUnderDialogs(QWidget *control) { control->setProperty(usableProperty, true); }

QtEvents::QtEvents() { m_sinceLast.start(); }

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

bool QtEvents::quitting() const { return m_quitting; }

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

void QtMessages::beep() { QApplication::beep(); }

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

QString QtPickers::folderButtonText() { return QStringLiteral("Scegli cartella"); }

QString QtPickers::filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                              const QString &pattern2, int, Pick pick)
{
    return this->pick(caption, startFolder, pattern1, pattern2, true, pick);
}

QString QtPickers::fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2)
{
    return pick(QString(), startFolder, pattern1, pattern2, false, Pick::FileOrFolder);
}

namespace {

// What the name box says, as a path: "~" is the home folder, a relative name lies in the
// folder shown.
QString typedPath(const QDir &shown, const QString &typed)
{
    QString path = typed;
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(shown.absoluteFilePath(path));
}

// Clicking outside the completer's list closes the list and, on this platform, nothing
// else: the click is lost. This hands it on to the control it was meant for, so that the
// folder button works at the first click after a path was typed.
class ClickThroughPopup : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *popup = static_cast<QWidget *>(watched);
        auto *press = static_cast<QMouseEvent *>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (popup->rect().contains(popup->mapFromGlobal(global)))
            return false;
        popup->hide();
        QWidget *target = QApplication::widgetAt(global);
        if (!target || target->window() == popup)
            return true;
        // The release that follows is not delivered after a press that closed a popup:
        // the whole click goes to the control.
        const QPointF at = target->mapFromGlobal(press->globalPosition());
        QMouseEvent down(QEvent::MouseButtonPress, at, press->globalPosition(), press->button(), press->buttons(),
                         press->modifiers());
        QApplication::sendEvent(target, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, press->globalPosition(), press->button(), Qt::NoButton,
                       press->modifiers());
        QApplication::sendEvent(target, &up);
        return true;
    }
};

}  // namespace

QString QtPickers::settingsKey(bool existingFile, Pick pick)
{
    if (!existingFile)
        return QStringLiteral("output");
    return pick == Pick::FileOrFolder ? QStringLiteral("input") : QStringLiteral("file");
}

QStringList QtPickers::recentFolders(const QString &key) const
{
    const std::unique_ptr<QSettings> settings = openSettings();
    QStringList folders;
    for (const QString &folder : settings->value(QStringLiteral("pickers/") + key).toStringList())
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    return folders;
}

void QtPickers::remember(const QString &key, const QString &picked)
{
    const QFileInfo info(picked);
    QString folder = picked.endsWith(u'/') || info.isDir() ? picked : info.absolutePath();
    folder = QDir::cleanPath(folder);
    if (!QFileInfo(folder).isDir())
        return;
    const std::unique_ptr<QSettings> settings = openSettings();
    QStringList folders = settings->value(QStringLiteral("pickers/") + key).toStringList();
    folders.removeAll(folder);
    folders.prepend(folder);
    while (folders.size() > recentCount)
        folders.removeLast();
    settings->setValue(QStringLiteral("pickers/") + key, folders);
}

std::unique_ptr<QSettings> QtPickers::openSettings() const
{
    if (!m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("galventorium"), QStringLiteral("galventorium"));
}

QString QtPickers::pick(const QString &caption, const QString &startFolder, const QString &pattern1,
                        const QString &pattern2, bool existingFile, Pick pick)
{
    if (m_events.quitting())
        return QString();
    // Each picker opens where it was last used; the folder the program names otherwise.
    const QString key = settingsKey(existingFile, pick);
    const QStringList recent = recentFolders(key);
    QFileDialog dialog(dialogParent(), caption, recent.isEmpty() ? startFolder : recent.first());
    dialog.setFileMode(existingFile ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters{pattern1};
    if (pattern2 != pattern1)
        filters.append(pattern2);
    dialog.setNameFilters(filters);
    dialog.setHistory(recent);

    auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ClickThroughPopup clickThrough;
    if (nameBox && nameBox->completer()) {
        // The popup is made now, so that this filter comes before the completer's own.
        nameBox->completer()->popup()->installEventFilter(&clickThrough);
    }
    // The name box's text once the dialog has gone to a folder: a path typed and followed
    // (Enter on it) says nothing more about the folder to take.
    QString followed;
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog,
                         [&followed, nameBox] { followed = nameBox ? nameBox->text().trimmed() : QString(); });

    // The file dialog opens a folder that is picked or typed; this button takes a folder:
    // the one typed in the name box and not yet followed, else the one highlighted in the
    // list, else the one shown.
    QString folder;
    if (pick == Pick::FileOrFolder) {
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
            QPushButton *take = buttons->addButton(folderButtonText(), QDialogButtonBox::ActionRole);
            take->setObjectName(QStringLiteral("folderButton"));
            QObject::connect(take, &QPushButton::clicked, &dialog, [&dialog, &folder, &followed, nameBox] {
                const QDir shown = dialog.directory();
                QString chosen = shown.absolutePath();
                const QString typed = nameBox ? nameBox->text().trimmed() : QString();
                const auto *model = dialog.findChild<QFileSystemModel *>();
                const QList<QAbstractItemView *> views = dialog.findChildren<QAbstractItemView *>();
                QString highlighted;
                if (model) {
                    for (const QAbstractItemView *view : views) {
                        if (!view->isVisible() || view->model() != model || !view->selectionModel())
                            continue;
                        // The list selects one cell of a row, the details view the whole row.
                        QModelIndexList names;
                        for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                            if (index.column() == 0)
                                names.append(index);
                        if (names.size() == 1 && model->isDir(names.first()))
                            highlighted = model->filePath(names.first());
                    }
                }
                if (!typed.isEmpty() && typed != followed) {
                    // A file typed or selected gives its folder, as picking it would.
                    const QFileInfo info(typedPath(shown, typed));
                    if (info.isDir())
                        chosen = info.absoluteFilePath();
                    else if (info.exists())
                        chosen = info.absolutePath();
                    else
                        return;  // nothing of that name: the user types again
                } else if (!highlighted.isEmpty()) {
                    chosen = highlighted;
                }
                folder = chosen.endsWith(u'/') ? chosen : chosen + u'/';
                static_cast<QDialog &>(dialog).done(QDialog::Accepted);
            });
        }
    }
    if (m_events.runDialog(dialog) != QDialog::Accepted)
        return QString();
    QString picked = folder;
    if (picked.isEmpty() && !dialog.selectedFiles().isEmpty())
        picked = dialog.selectedFiles().constFirst();
    if (!picked.isEmpty())
        remember(key, picked);
    return picked;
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
