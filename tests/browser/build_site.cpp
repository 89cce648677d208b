// Builds one site with the real window on the offscreen platform, as a user would with a
// list already loaded, so that the browser test can open it:
//   gal_build_site --program DIR --page PAGE [--upper] [--max M] [--base DIR]
//                  [--check1] [--check2] [--per-row N] FILE...
// The questions are answered No (the offer to view the page among them); any other
// message means that the build met a failure: it is printed and the exit code is 1.

#include "app/frmalbum.h"
#include "state/shared_state.h"
#include "tests/fakes/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>

using namespace gal;

namespace {

int usage()
{
    std::fputs("usage: gal_build_site --program DIR --page PAGE [--upper] [--max M] [--base DIR]"
               " [--check1] [--check2] [--per-row N] FILE...\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString programDir, page, base, max = QStringLiteral("9"), perRow;
    bool upper = false, check1 = false, check2 = false;
    QStringList files;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--upper") {
            upper = true;
        } else if (a == u"--check1") {
            check1 = true;
        } else if (a == u"--check2") {
            check2 = true;
        } else if (a == u"--program" || a == u"--page" || a == u"--max" || a == u"--base" || a == u"--per-row") {
            if (args.isEmpty())
                return usage();
            const QString value = args.takeFirst();
            (a == u"--program"    ? programDir
                 : a == u"--page" ? page
                 : a == u"--max"  ? max
                 : a == u"--base" ? base
                                  : perRow) = value;
        } else if (a.startsWith(u"--")) {
            return usage();
        } else {
            files.append(a);
        }
    }
    if (programDir.isEmpty() || page.isEmpty() || files.isEmpty())
        return usage();

    FakePlatform fakes;
    QTemporaryDir home;
    fakes.fs.programDir = programDir;
    fakes.fs.homeDir = home.path();
    fakes.messages.defaultAnswer = false;
    Platform platform = fakes.platform();
    SharedState state;
    frmALBUM window(state, platform);
    window.show();

    for (const QString &file : std::as_const(files))
        window.controls().listAppend(file);
    window.controls().setText(TextBox::txtNUM_FILE, QString::number(files.size()));
    window.controls().setText(TextBox::txtMAX_N_FILES, max);
    if (!perRow.isEmpty())
        window.controls().setText(TextBox::txtMAX_PER_RIGA, perRow);
    window.controls().setText(TextBox::txtNOME_FILE_HTM, page);
    if (!base.isEmpty())
        state.Path_Corrente = base.endsWith(u'/') ? base : base + u'/';
    window.findChild<QRadioButton *>(upper ? "Option1" : "Option2")->click();
    for (auto [name, ticked] :
         {std::pair{QStringLiteral("Check1"), check1}, std::pair{QStringLiteral("Check2"), check2}}) {
        auto *box = window.findChild<QCheckBox *>(name);
        if (box->isChecked() != ticked)
            box->click();
    }
    window.controls().setEnabled(Button::Command1, true);
    window.findChild<QAbstractButton *>("Command1")->click();

    int failures = 0;
    for (const FakeMessages::Shown &shown : std::as_const(fakes.messages.shown)) {
        if (shown.kind == FakeMessages::Beep)
            continue;
        if (shown.kind == FakeMessages::YesNo && shown.text.startsWith(u"Visualizzo la pagina creata"))
            continue;
        ++failures;
        std::fprintf(stderr, "message: %s\n", qPrintable(QString(shown.text).replace(u'\r', u'\n')));
    }
    if (fakes.viewer.desktopOpened.size() + fakes.viewer.commandOpened.size() > 0) {
        std::fputs("the page was opened although the offer to view it was answered No\n", stderr);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
