/*
 * Adds to a finished window its tips, shortcuts, drops from a file manager, help page and screen
 * reader roles. Controls are found by object name, so addWindowAids has to run after they are made
 * and named. The drop filter and the help shortcut keep references to what they are given, so the
 * form, state and platform must stay alive as long as the window can handle events. Folders
 * dropped here and folders set by other callers go through the same setInputFolder.
 */
#include "app/window_aids.h"

#include "generation/image_cache.h"
#include "platform/text_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QSaveFile>
#include <QShortcut>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#ifndef GAL_SOURCE_README
#error "GAL_SOURCE_README must name the README of the source tree"
#endif

namespace gal {

namespace {

// Captions that say little to a new user.
const struct {
    // The control's object name, which must match exactly; an entry that finds no widget is passed
    // over.
    const char16_t *control;
    const char16_t *tip;
} toolTips[] = {
    {u"Label7",
     u"Quanti file al massimo in ogni cartella dell'album (dir_0001, dir_0002, ...), da 1 a 999: "
     u"ogni cartella ha un pulsante nella pagina indice e un suo menu"},
    {u"txtMAX_N_FILES", u"Quanti file al massimo in ogni cartella dell'album (dir_0001, dir_0002, ...), da 1 a 999"},
    {u"Label8",
     u"Quante celle al massimo in ogni riga della pagina indice; su uno schermo stretto, come quello "
     u"di un telefono, le righe ne hanno meno"},
    {u"txtMAX_PER_RIGA", u"Quante celle al massimo in ogni riga della pagina indice"},
    {u"Check1", u"La pagina indice senza l'immagine di sfondo"},
    {u"Check2", u"La pagina indice senza il titolo in alto"},
    {u"Option1", u"Tutti i nomi che il programma crea (pagine, cartelle dell'album, copie) in lettere maiuscole"},
    {u"Option2", u"Tutti i nomi che il programma crea (pagine, cartelle dell'album, copie) in lettere minuscole"},
};

// A radio button whose accessible actions run its command, as a click does; Qt's own
// only checks the button, and the commands listen to clicks.
class ClickingOption : public QAccessibleWidget {
public:
    // The role is given here because a plain QAccessibleWidget does not know that its widget is a
    // radio button; state() adds the checked mark for the same reason.
    explicit ClickingOption(QWidget *w) : QAccessibleWidget(w, QAccessible::RadioButton) {}
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins. Without one the caption is used, which the
        // base class does not read from a button.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<QAbstractButton *>(widget())->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    // Both action names lead to the same click, which Qt ignores while the button is disabled, so
    // a locked command cannot be run this way.
    void doAction(const QString &) override { static_cast<QAbstractButton *>(widget())->click(); }
};

// The light blue copy under the credit: a screen reader reads the credit once.
class ShadowText : public QAccessibleWidget {
public:
    explicit ShadowText(QWidget *w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return QString(); }
};

// The main window is a frame, as every application window is to a screen reader.
class WindowFrame : public QAccessibleWidget {
public:
    explicit WindowFrame(QWidget *w) : QAccessibleWidget(w, QAccessible::Window) {}
};

// Qt asks this for objects of many kinds, also ones that are not widgets, hence the test before
// the cast. Null means that there is no special interface and lets Qt go on to its own.
QAccessibleInterface *accessibleFor(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    const QString name = w->objectName();
    if (name == u"frmALBUM" && w->isWindow())
        return new WindowFrame(w);
    // Qt's own interfaces answer for its classes first: these are asked for by the class
    // names of our own.
    if (qobject_cast<CommandOption *>(w))
        return new ClickingOption(w);
    if (qobject_cast<ShadowLabel *>(w))
        return new ShadowText(w);
    return nullptr;
}

// Folders and files dropped from a file manager onto the window or one of its boxes
// become the input folder; text dropped into a box stays text.
class DropTarget : public QObject {
public:
    // The window is the parent and deletes the filter, so callers need not keep it.
    DropTarget(QWidget &window, FormControls &form, SharedState &state, Platform &platform)
        : QObject(&window), m_window(&window), m_form(form), m_state(state), m_platform(platform)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from QDropEvent, so one cast serves the two.
            auto *drag = static_cast<QDropEvent *>(event);
            // False lets the event go on to the widget, which is how dragged text still reaches a
            // text box; true keeps it from the widget.
            if (!drag->mimeData()->hasUrls())
                return false;
            // Without this the drag would be refused and no drop event would follow.
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasUrls())
                return false;
            drop->acceptProposedAction();
            // Only the first of several dropped items counts. An empty list gives an empty URL,
            // which is not a local file and ends in the message below.
            dropped(drop->mimeData()->urls().value(0));
            return true;
        }
        default: return false;
        }
    }

private:
    void dropped(const QUrl &url)
    {
        // A URL that is not local and a local path that does not exist both give an empty folder;
        // the message text tells them apart.
        const QString folder = url.isLocalFile() ? inputFolderFor(url.toLocalFile()) : QString();
        if (!folder.isEmpty()) {
            setInputFolder(m_form, m_state, folder);
            return;
        }
        // The file manager waits for the drop to end: the box comes after.
        const QString text = url.isLocalFile()
            ? QStringLiteral("Cartella o file non trovato: ") + url.toLocalFile()
            : QStringLiteral("Si possono usare solo cartelle e file di questo computer, non ")
                + url.toDisplayString(QUrl::RemovePassword);
        // The window is the context of the call: if it is destroyed first, the call is dropped,
        // and `this`, its child, is not used after its end.
        QTimer::singleShot(0, m_window, [this, text] {
            m_platform.messages.beep();
            m_platform.messages.showOk(text);
        });
    }

    QPointer<QWidget> m_window;
    FormControls &m_form;
    SharedState &m_state;
    Platform &m_platform;
};

// The text is cut at the line feed before the heading, so the heading matches only at the start of
// a line and stays on its own line below the new title. The title is added because the README's
// own is cut off; without the heading the README is kept whole.
QString userPart(const QString &readme)
{
    // From the first part about using the program to the end.
    const qsizetype from = readme.indexOf(QStringLiteral("\n## Making a site"));
    return from < 0 ? readme : QStringLiteral("# Galventorium\n") + readme.mid(from);
}

}  // namespace

// Both "/a/b" as a folder and "/a/b/c.jpg" as a file give "/a/b/". A relative path is taken from
// the current directory and made absolute.
QString inputFolderFor(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QString folder = info.absoluteFilePath();
        // The root folder already ends in a separator and must not get a second one.
        return folder.endsWith(u'/') ? folder : folder + u'/';
    }
    if (info.exists())
        return folderPart(info.absoluteFilePath());
    return QString();
}

// The box and Path_Corrente change together, so that the next input dialog starts in the folder
// that the box shows.
void setInputFolder(FormControls &form, SharedState &state, const QString &folder)
{
    form.setText(TextBox::txtPATH_RICERCA, folder);
    state.Path_Corrente = folder;
}

QString writeHelpPage(const QString &programFolder, const QString &cacheFolder)
{
    // The installed README beside the package's other documents, else the source tree's.
    const QStringList candidates = {programFolder + QStringLiteral("/../../share/doc/galventorium/README.md"),
                                    QStringLiteral(GAL_SOURCE_README)};
    // The first README that opens decides: if its page cannot be written, the result is empty and
    // the second is not tried.
    for (const QString &candidate : candidates) {
        QFile readme(candidate);
        if (!readme.open(QIODevice::ReadOnly))
            continue;
        QTextDocument document;
        document.setMarkdown(userPart(QString::fromUtf8(readme.readAll())));
        document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Galventorium - guida"));
        // QSaveFile does not create missing folders, and the cache folder may not exist yet.
        QDir().mkpath(cacheFolder);
        const QString page = cacheFolder + QStringLiteral("/guida.html");
        QSaveFile out(page);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(document.toHtml().toUtf8());
        // The page replaces an older one only on commit, which fails if a write failed, so a path
        // is returned only for a page written whole.
        return out.commit() ? page : QString();
    }
    return QString();
}

// Meant to run once for each window: a second call would add a second shortcut for the same key,
// and Qt activates neither of two that compete.
void addWindowAids(QWidget &window, FormControls &form, SharedState &state, Platform &platform)
{
    static bool factoryInstalled = false;
    // The factory serves the whole process, so windows made later are covered too.
    if (!factoryInstalled) {
        QAccessible::installFactory(accessibleFor);
        factoryInstalled = true;
    }

    for (const auto &t : toolTips)
        if (QWidget *w = window.findChild<QWidget *>(QString::fromUtf16(t.control)))
            w->setToolTip(QString::fromUtf16(t.tip));

    auto button = [&window](const char16_t *name) {
        return window.findChild<QAbstractButton *>(QString::fromUtf16(name));
    };
    // Enter in the input box loads its files, as step 3 does.
    if (auto *input = window.findChild<QLineEdit *>(QStringLiteral("txtPATH_RICERCA"))) {
        // Enter goes through the button's click, so it does nothing while the button is disabled.
        QAbstractButton *load = button(u"cmdCONFERMA");
        QObject::connect(input, &QLineEdit::returnPressed, load, &QAbstractButton::click);
    }
    if (auto *list = window.findChild<QAbstractItemView *>(QStringLiteral("List1"))) {
        // Limited to the list itself, so that Delete in a text box still deletes text.
        auto *remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
        QObject::connect(remove, &QShortcut::activated, button(u"cmdCANC_FILE"), &QAbstractButton::click);
    }

    auto *help = new QShortcut(QKeySequence::HelpContents, &window, nullptr, nullptr, Qt::WindowShortcut);
    // The page is written anew at each request, so it follows a changed README. No browser opens
    // when it could not be made.
    QObject::connect(help, &QShortcut::activated, &window, [&platform] {
        // The program's cache folder, beside the web images.
        const QString cache = QFileInfo(ImageCache::folderFor(platform.fs.homeFolder())).path();
        const QString page = writeHelpPage(platform.fs.programFolder(), cache);
        if (!page.isEmpty())
            platform.viewer.open(page);
    });

    auto *drops = new DropTarget(window, form, state, platform);
    window.setAcceptDrops(true);
    window.installEventFilter(drops);
    // A line edit accepts drops itself, so a folder dropped on a box would not reach the window's
    // filter; here the filter sees the event before the box does.
    for (QLineEdit *box : window.findChildren<QLineEdit *>())
        box->installEventFilter(drops);
}

}  // namespace gal
