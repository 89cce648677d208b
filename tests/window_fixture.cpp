#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractItemView>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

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
    ASSERT_TRUE(view && row >= 0 && row < window->controls().listCount()) << "no row " << row;
    QCoreApplication::processEvents();  // the gathered entries reach the view first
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
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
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

void writeNative(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    if (fd >= 0)
        ::close(fd);
}

QByteArray readNative(const QByteArray &path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

TempTree::~TempTree()
{
    ::nftw(QFile::encodeName(root).constData(),
           [](const char *path, const struct stat *, int, struct FTW *) {
               ::remove(path);
               return 0;
           }, 16,
           FTW_DEPTH | FTW_PHYS);
}

}  // namespace gal::test
