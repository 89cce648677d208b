// The file list's context menu through the real window: its three orders on pictures with
// and without dates taken (written by exiv2), opened by the menu key and by the right
// button, the dates read with the window's commands held back and the progress shown.
#include "tests/fakes/fakes.h"
#include "tests/pictures.h"
#include "tests/tagged_pictures.h"
#include "tests/window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// Opens the list's context menu and chooses an entry by its text, as a user would with
// the keys; the entries the menu showed are given back.
QStringList choose(WindowFixture &f, const QString &text, QContextMenuEvent::Reason reason)
{
    QStringList shown;
    // Looks for the menu until it is up: on a slow machine it may not be at once.
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        picker.stop();
        for (QAction *a : menu->actions()) {
            shown.append(a->text());
            if (a->text() == text)
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    picker.start();
    auto *view = f.control<QAbstractItemView>(QStringLiteral("List1"));
    if (reason == QContextMenuEvent::Keyboard) {
        view->setFocus();
        QContextMenuEvent event(reason, QPoint(), view->mapToGlobal(QPoint()));
        QApplication::sendEvent(view, &event);
    } else {
        const QPoint at(20, 5);
        QContextMenuEvent event(reason, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }
    return shown;
}

TEST(ListSort, TheThreeOrdersOfTheContextMenu)
{
    WindowFixture f;
    QTemporaryDir dir;
    const QString a = dir.path() + "/Mare/IMG_0005.JPG", b = dir.path() + "/Mare/nota.txt",
                  c = dir.path() + "/Monti/img_0010.jpg", d = dir.path() + "/Monti/senza data.jpg",
                  e = dir.path() + "/Città/Duomo 2.jpg", g = dir.path() + "/Città/Duomo 10.jpg";
    for (const char *folder : {"/Mare", "/Monti", "/Città"})
        QDir().mkpath(dir.path() + QString::fromUtf8(folder));
    const auto dated = [](const QString &path, const char *date, const char *offset = nullptr) {
        ASSERT_TRUE(writePicture(path, {32, 24}));
        Tags tags = {{"Exif.Photo.DateTimeOriginal", date}};
        if (offset)
            tags.push_back({"Exif.Photo.OffsetTimeOriginal", offset});
        ASSERT_TRUE(writeTags(path, tags));
    };
    dated(a, "2024:07:05 10:00:00");
    writeFile(b, "appunti");
    dated(c, "2024:07:03 08:30:00", "+02:00");
    ASSERT_TRUE(writePicture(d, {32, 24}));
    dated(e, "2024:07:04 18:00:00");
    ASSERT_TRUE(writePicture(g, {32, 24}));
    const QStringList listed = {a, b, c, d, e, g};
    for (const QString &entry : listed)
        f.window->controls().listAppend(entry);

    // The window's commands are held back while the dates are read.
    bool lockedMeanwhile = false;
    auto *build = f.control<QAbstractButton>("Command2");
    ASSERT_TRUE(build->isEnabled());
    f.fakes.events.hook = [&] { lockedMeanwhile = lockedMeanwhile || !build->isEnabled(); };
    const QStringList entries = choose(f, "Ordina per data di scatto", QContextMenuEvent::Keyboard);
    EXPECT_EQ(entries, (QStringList{"Ordina per data di scatto", "Ordina per nome", "Inverti ordine"}));
    // The dated ones from the earliest; the others after them, in the order they had.
    EXPECT_EQ(f.list(), (QStringList{c, e, a, b, d, g}));
    EXPECT_TRUE(build->isEnabled()) << "the commands are back";
    EXPECT_TRUE(f.fakes.progress.view().line1.startsWith("Ordinati 6 files per data di scatto"))
        << f.fakes.progress.view().line1.toStdString();
    EXPECT_TRUE(lockedMeanwhile) << "the commands ran while the dates were read";

    choose(f, "Ordina per nome", QContextMenuEvent::Mouse);
    // Folder by folder, numbers by their value, letters without their case.
    EXPECT_EQ(f.list(), (QStringList{e, g, a, b, c, d}));
    choose(f, "Inverti ordine", QContextMenuEvent::Mouse);
    EXPECT_EQ(f.list(), (QStringList{d, c, b, a, g, e}));
    // Sorting leaves every entry as it was.
    QStringList sorted = f.list(), original = listed;
    sorted.sort();
    original.sort();
    EXPECT_EQ(sorted, original);
}

}  // namespace
}  // namespace gal::test
