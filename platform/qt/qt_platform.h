#pragma once

// The platform on Qt Widgets, for the running program.

#include "../platform.h"

#include <QElapsedTimer>

namespace gal {

class QtMessages : public Messages {
public:
    void beep() override;
    void showOk(const QString &text) override;
    bool askYesNo(const QString &text) override;
};

class QtCursor : public Cursor {
public:
    void setBusy(bool busy) override;

private:
    int m_depth = 0;
};

class QtEvents : public Events {
public:
    QtEvents();
    bool process() override;
    bool quitting() const override;
    void requestQuit() override;

private:
    QElapsedTimer m_sinceLast;
};

class QtScreen : public Screen {
public:
    double widthPixels() const override;
};

class QtPickers : public Pickers {
public:
    QString filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                       const QString &pattern2, int mode) override;
    QString fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2) override;
};

class QtPageViewer : public PageViewer {
public:
    bool openWithDesktop(const QString &page) override;
    bool openWithCommand(const QString &page) override;
};

struct QtPlatform {
    QtMessages messages;
    QtCursor cursor;
    QtEvents events;
    QtScreen screen;
    RealFileSystem fs;
    QtPickers pickers;
    QtPageViewer viewer;
    ProgressModel progress;

    Platform platform() { return Platform{messages, cursor, events, screen, fs, pickers, viewer, progress}; }
};

}  // namespace gal
