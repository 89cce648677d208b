/*
 * Builds the application window over fakes and drives it with simulated Qt mouse and key input.
 * Controls are found by object name; a miss records a test failure without throwing, and the
 * helper then skips its action or returns an empty string.
 */
#include "tests/window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>

namespace gal::test {

WindowFixture::WindowFixture(double screenWidth, const QString &programDir, bool userFolders)
    : platform(fakes.platform())
{
    // The fakes are filled in before the window exists, so its constructor already sees these
    // values.
    fakes.screen.width = screenWidth;
    if (!userFolders) {
        fakes.fs.homeDir = home.path();
        fakes.fs.picturesDir = home.path() + QStringLiteral("/Immagini");
    }
    fakes.fs.programDir = programDir.isEmpty() ? QStringLiteral(GAL_PROGRAM_DIR) : programDir;
    window = std::make_unique<frmALBUM>(state, platform);
    window->show();
}

void WindowFixture::click(const QString &name)
{
    auto *button = control<QAbstractButton>(name);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

void WindowFixture::type(const QString &boxName, const QString &text)
{
    auto *box = control<QLineEdit>(boxName);
    if (!box)
        return;
    // Typed keys insert at the cursor, so old text would otherwise stay.
    box->clear();
    QTest::keyClicks(box, text);
}

void WindowFixture::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    auto *view = control<QAbstractItemView>("List1");
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_TRUE(view && row >= 0 && row < window->controls().listCount()) << "no row " << row;
    QCoreApplication::processEvents();  // the gathered entries reach the view first
    // visualRect is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(view->model()->index(row, 0)).center());
}

QString WindowFixture::text(const QString &boxName) const
{
    auto *box = control<QLineEdit>(boxName);
    return box ? box->text() : QString();
}

QDialog *shownDialog()
{
    // With several dialogs visible, the first in Qt's list is returned, not necessarily the
    // topmost.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

}  // namespace gal::test
