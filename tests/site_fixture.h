#pragma once

#include "tests/site_files.h"
#include "tests/window_fixture.h"

#include <QTemporaryDir>

namespace gal::test {

// The real window over a program folder and a work folder of its own, both temporary.
struct SiteFixture {
    SiteFixture();

    QTemporaryDir programDir;
    QTemporaryDir work;
    WindowFixture f;

    QString program() const { return programDir.path(); }
    QString root() const { return work.path(); }

    // Writes a file below the work folder and appends it to the list.
    QString addFile(const QString &relative, const QByteArray &content = QByteArray());
    void addEntry(const QString &entry) { f.window->controls().listAppend(entry); }
    void setBox(TextBox box, const QString &text) { f.window->controls().setText(box, text); }
    void upperCase() { f.click("Option1"); }

    // Runs the build into a page path; the count box gets the list's size unless set.
    void build(const QString &pagePath);
};

}  // namespace gal::test
