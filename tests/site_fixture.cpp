/*
 * Sets up a window over temporary folders, fills its list with files and starts a build by setting
 * the boxes and clicking the button.
 */
#include "tests/site_fixture.h"

namespace gal::test {

SiteFixture::SiteFixture() : f(1024, programDir.path()) { writeProgramFolder(program()); }

QString SiteFixture::addFile(const QString &relative, const QByteArray &content)
{
    const QString path = root() + u'/' + relative;
    // Only a null content gets the default text; an empty one writes an empty file.
    writeFile(path, content.isNull() ? ("data of " + relative.toUtf8()) : content);
    addEntry(path);
    return path;
}

void SiteFixture::build(const QString &pagePath)
{
    if (f.text("txtNUM_FILE").isEmpty())
        setBox(TextBox::txtNUM_FILE, QString::number(f.window->controls().listCount()));
    setBox(TextBox::txtNOME_FILE_HTM, pagePath);
    // A scan enables the button; these lists are filled without one.
    f.window->controls().setEnabled(Button::Command1, true);
    f.click("Command1");
}

}  // namespace gal::test
