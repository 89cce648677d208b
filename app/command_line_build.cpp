// The build from the command line: a second face over the window's own commands. The
// options fill the controls as a user would type them, the scans and the build run as
// the window's buttons run them, and the terminal stands in for the boxes and the band.
#include "app/command_line.h"
#include "app/command_line_options.h"
#include "app/main_module.h"
#include "generation/build_command.h"
#include "medialist/list_commands.h"
#include "platform/terminal/terminal_form.h"
#include "platform/terminal/terminal_platform.h"
#include "state/shared_state.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstring>

namespace gal {

namespace {

enum ExitCode { Built = 0, BuiltWithWarnings = 1, BadSettings = 2, PageLeftAlone = 3, Interrupted = 4 };

int refuse(TerminalOutput &out, const QString &problem)
{
    out.line(problem + QStringLiteral("\nLe opzioni: galventorium --help"));
    return BadSettings;
}

bool isWholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

struct Settings {
    QString input;
    QString output;
    QStringList extensions;
    QString max;
    QString perRow;
    bool upper = false;
    bool noBackground = false;
    bool noTitle = false;
    bool overwrite = false;
    bool open = false;
};

// The settings the options give, or the reason they give none.
QString readSettings(const QStringList &arguments, Settings &settings)
{
    QCommandLineParser parser;
    const CommandLineOptions options;
    setUpParser(parser, options);
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("Argomento non previsto: ") + parser.positionalArguments().constFirst();
    for (const QCommandLineOption *required : {&options.input, &options.output})
        if (!parser.isSet(*required))
            return QStringLiteral("Con --build serve anche --") + required->names().constFirst();
    for (const QCommandLineOption *single : {&options.input, &options.output, &options.max, &options.perRow})
        if (parser.values(*single).size() > 1)
            return QStringLiteral("L'opzione --") + single->names().constFirst()
                + QStringLiteral(" va data una volta sola");
    settings.input = parser.value(options.input);
    settings.output = parser.value(options.output);
    settings.extensions = parser.values(options.extension);
    // The window's extension box starts with "*".
    if (settings.extensions.isEmpty())
        settings.extensions = {QStringLiteral("*")};
    settings.max = parser.value(options.max);
    settings.perRow = parser.value(options.perRow);
    for (const auto &[option, value] :
         {std::pair{&options.max, settings.max}, std::pair{&options.perRow, settings.perRow}})
        if (parser.isSet(*option) && !isWholeNumber(value))
            return QStringLiteral("L'opzione --") + option->names().constFirst()
                + QStringLiteral(" vuole un numero intero, non: ") + value;
    if (settings.output.trimmed().isEmpty())
        return QStringLiteral("L'opzione --output non nomina una pagina");
    settings.upper = parser.isSet(options.upper);
    settings.noBackground = parser.isSet(options.noBackground);
    settings.noTitle = parser.isSet(options.noTitle);
    settings.overwrite = parser.isSet(options.overwrite);
    settings.open = parser.isSet(options.open);
    return QString();
}

int run(const Settings &settings, TerminalPlatform &terminal)
{
    Platform platform = terminal.platform();
    SharedState state;
    TerminalForm form;
    // The window as it opens: its start values, and the build and the viewer not yet
    // available.
    form.setText(TextBox::txtESTENSIONE, QStringLiteral("*"));
    form.setText(TextBox::txtMAX_PER_RIGA, platform.screen.cellsPerRow());
    form.setText(TextBox::txtMAX_N_FILES, QStringLiteral("9"));
    form.setEnabled(Button::Command1, false);
    form.setEnabled(Button::Command5, false);
    form.upper = settings.upper;
    form.withoutBackground = settings.noBackground;
    form.withoutTitle = settings.noTitle;
    ListCommands lists(form, state, platform);
    BuildCommand build(form, state, platform);

    // One scan for each extension, each adding to the list as the window's button does.
    form.setText(TextBox::txtPATH_RICERCA, settings.input);
    for (const QString &extension : settings.extensions) {
        form.setText(TextBox::txtESTENSIONE, extension);
        // The count box is written by a scan that ran to its end.
        form.setText(TextBox::txtNUM_FILE, QString());
        terminal.progress.commandStarted();
        lists.cmdCONFERMA_Click();
        if (platform.events.quitting()) {
            terminal.out.line(QStringLiteral("Interrotto durante la ricerca: nessun file scritto"));
            return Interrupted;
        }
        if (form.text(TextBox::txtNUM_FILE).isEmpty())
            return BadSettings;  // refused or unreadable: the message told why
    }
    if (!form.isEnabled(Button::Command1)) {
        terminal.out.line(QStringLiteral("Nessun files da elaborare in ") + settings.input);
        return BadSettings;
    }

    // The boxes the user fills in after the scans, which set the cells per row themselves.
    if (!settings.max.isEmpty())
        form.setText(TextBox::txtMAX_N_FILES, settings.max);
    if (!settings.perRow.isEmpty())
        form.setText(TextBox::txtMAX_PER_RIGA, settings.perRow);
    form.setText(TextBox::txtNOME_FILE_HTM, settings.output);
    terminal.progress.commandStarted();
    build.Command1_Click();

    if (platform.events.quitting()) {
        terminal.out.line(QStringLiteral("Interrotto: il sito costruito fin qui funziona"));
        return Interrupted;
    }
    if (terminal.messages.pageLeftAlone()) {
        terminal.out.line(QStringLiteral("La pagina esistente e' rimasta com'era: per sostituirla, --overwrite"));
        return PageLeftAlone;
    }
    if (terminal.messages.otherQuestionDeclined() || !terminal.progress.buildBegan())
        return BadSettings;
    if (terminal.progress.warnings() > 0 || terminal.messages.messagesShown() > 0)
        return BuiltWithWarnings;
    return Built;
}

}  // namespace

bool asksForBuild(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--build") == 0)
            return true;
    }
    return false;
}

int buildFromCommandLine(int argc, char **argv)
{
    // The application object of Qt Core alone: no display is opened and no platform
    // plugin is loaded, so the build runs over SSH, in a container or a scheduled job.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(applicationTitle());
    installItalianQtTexts();

    // A log that goes away (a pipe into `head`, a closed SSH session) must not end a build
    // half-way: its lines are then lost, and the site is still finished.
    std::signal(SIGPIPE, SIG_IGN);

    Settings settings;
    const QString problem = readSettings(QCoreApplication::arguments(), settings);
    TerminalPlatform terminal({settings.overwrite, settings.open});
    if (!problem.isEmpty())
        return refuse(terminal.out, problem);
    return run(settings, terminal);
}

}  // namespace gal
