#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractItemView>

namespace gal::test {

WindowFixture::WindowFixture(double screenWidth, const QString &programDir)
    : platform(fakes.platform())
{
    fakes.screen.width = screenWidth;
    fakes.fs.homeDir = home.path();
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
    box->clear();
    QTest::keyClicks(box, text);
}

void WindowFixture::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    auto *view = control<QAbstractItemView>("List1");
    ASSERT_TRUE(view && row >= 0 && row < window->listCount()) << "no row " << row;
    QCoreApplication::processEvents();  // the gathered entries reach the view first
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(view->model()->index(row, 0)).center());
}

QString WindowFixture::text(const QString &boxName) const
{
    auto *box = control<QLineEdit>(boxName);
    return box ? box->text() : QString();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

}  // namespace gal::test
