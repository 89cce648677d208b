#pragma once

// The platform on Qt Widgets, for the running program.

#include "platform/platform.h"

// A widget header: none of platform/, medialist/ and generation/ can include this file.
#include <QElapsedTimer>
#include <QList>
#include <QtWidgets/QDialog>
#include <memory>

class QSettings;

class QEventLoop;

namespace gal {

class QtEvents : public Events {
public:
    QtEvents();
    bool process() override;
    bool quitting() const override;
    void requestQuit() override;

    // Shows a box or a dialog until it is answered or the program ends, and gives its
    // result (rejected when the program ended). The window stays closable and its exit
    // button usable meanwhile; the rest of its input is held back, as under a modal box.
    int runDialog(QDialog &dialog);

private:
    QElapsedTimer m_sinceLast;
    bool m_quitting = false;
    QList<QEventLoop *> m_dialogLoops;
};

// A control of the window that takes input also while a box or a dialog is up: the exit.
void usableUnderDialogs(QWidget *control);

// Boxes under the application title; none once the program is ending, when a question
// is answered No.
class QtMessages : public Messages {
public:
    explicit QtMessages(QtEvents &events) : m_events(events) {}
    void beep() override;
    void showOk(const QString &text) override;
    bool askYesNo(const QString &text) override;

private:
    QtEvents &m_events;
};

class QtCursor : public Cursor {
public:
    void setBusy(bool busy) override;

private:
    int m_depth = 0;
};

class QtScreen : public Screen {
public:
    double widthPixels() const override;
};

// The pickers on Qt's own file dialog, in Italian. Where a folder may be chosen, the
// dialog has a button for the folder typed, selected or shown.
class QtPickers : public Pickers {
public:
    // The folders last chosen are kept in the user's settings, or in `settingsFile`.
    explicit QtPickers(QtEvents &events, const QString &settingsFile = QString())
        : m_events(events), m_settingsFile(settingsFile)
    {
    }
    QString filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                       const QString &pattern2, int mode, Pick pick) override;
    QString fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2) override;

    // The caption of the button that takes a folder.
    static QString folderButtonText();

private:
    QString pick(const QString &caption, const QString &startFolder, const QString &pattern1, const QString &pattern2,
                 bool existingFile, Pick pick);
    // Each picker keeps the folders last chosen in it, the latest first.
    static QString settingsKey(bool existingFile, Pick pick);
    QStringList recentFolders(const QString &key) const;
    void remember(const QString &key, const QString &picked);
    std::unique_ptr<QSettings> openSettings() const;
    static constexpr int recentCount = 8;

    QtEvents &m_events;
    QString m_settingsFile;
};

class QtPageViewer : public PageViewer {
public:
    bool openWithDesktop(const QString &page) override;
    bool openWithCommand(const QString &page) override;
};

struct QtPlatform {
    QtEvents events;
    QtMessages messages{events};
    QtCursor cursor;
    QtScreen screen;
    RealFileSystem fs;
    QtPickers pickers{events};
    QtPageViewer viewer;
    ProgressModel progress;

    Platform platform() { return Platform{messages, cursor, events, screen, fs, pickers, viewer, progress}; }
};

}  // namespace gal
