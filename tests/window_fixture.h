#pragma once

#include "app/frmalbum.h"
#include "tests/fakes/fakes.h"
#include "tests/test_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace gal::test {

// The real window on fake dialogs, message boxes and screen, over the real file system
// with injectable faults. The program folder and the home folder (with the pictures
// folder ~/Immagini) are temporary folders unless a test points them elsewhere; with
// `userFolders` the home and pictures folders are the user's own, as the desktop names them.
struct WindowFixture {
    explicit WindowFixture(double screenWidth = 1024, const QString &programDir = QString(), bool userFolders = false);

    FakePlatform fakes;
    Platform platform;
    SharedState state;
    QTemporaryDir home;
    std::unique_ptr<frmALBUM> window;

    template <typename T = QWidget> T *control(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    // Clicks a control with the mouse, as the user would.
    void click(const QString &name);
    void type(const QString &boxName, const QString &text);
    // A plain or Ctrl click on a row of the file list, as the user makes it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {});
    QString text(const QString &boxName) const;
    QStringList list() const { return window->controls().listEntries(); }
};

// The box or dialog that is open, if any.
QDialog *shownDialog();

}  // namespace gal::test
