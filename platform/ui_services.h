#pragma once

#include <QString>

namespace gal {

// The busy and the normal mouse pointer.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void setBusy(bool busy) = 0;
};

// Lets the window handle its pending events from inside a long command.
class Events {
public:
    virtual ~Events() = default;
    // Handles pending events, at most every 20 ms or so: a repaint per call would make
    // long scans and builds crawl. Returns false once the program is ending, so that
    // the running work can stop.
    virtual bool process() = 0;
    virtual bool quitting() const = 0;
    // Ends the program: the event loop stops, and running work stops at its next check.
    virtual void requestQuit() = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    // Width of the primary screen in device-independent pixels.
    virtual double widthPixels() const = 0;

    // The cells of a table row that the window proposes for the page: 4 on a screen
    // narrower than 800 pixels, 5 on a wider one.
    QString cellsPerRow() const { return widthPixels() < 800 ? QStringLiteral("4") : QStringLiteral("5"); }
};

// The caption of the file picker, for the input folder and for a single file.
inline const QString &pickerCaption()
{
    static const QString caption = QStringLiteral("Ricerca cartelle/directory contenenti Foto/Film/Suoni");
    return caption;
}

// The pattern both pickers open with: every file.
inline const QString &allFilesPattern()
{
    static const QString pattern = QStringLiteral("*.*");
    return pattern;
}

// What a picker lets the user choose. A folder comes back with its closing "/", as the
// folder part of a file inside it would.
enum class Pick { File, FileOrFolder };

// The two file pickers of the window.
class Pickers {
public:
    virtual ~Pickers() = default;
    // The open-file picker with its caption; the full path of the chosen file or "".
    virtual QString filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                               const QString &pattern2, int mode, Pick pick) = 0;
    // The standard file dialog (no caption of its own), for a file or a folder; the full
    // path or "".
    virtual QString fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2) = 0;
};

// Opens a page with the program associated with its type: the desktop's handler first,
// the command line as the fallback. Neither waits for the browser.
class PageViewer {
public:
    virtual ~PageViewer() = default;
    virtual bool openWithDesktop(const QString &page) = 0;
    virtual bool openWithCommand(const QString &page) = 0;

    // The desktop's handler, and the command line when that fails; a failure of both
    // is passed over.
    void open(const QString &page)
    {
        if (!openWithDesktop(page))
            openWithCommand(page);
    }
};

}  // namespace gal
