/*
 * Two passes over the command line for the start of the window. The first works from the raw argc
 * and argv and answers help or version with a short-lived application object; the second expects
 * an application object to exist and judges what Qt has left, handing back a folder or refusing
 * with exit code 1. Both set up the same options, and from both an empty optional means that the
 * start may go on.
 */
#include "app/command_line.h"

#include "app/command_line_options.h"
#include "app/main_module.h"
#include "app/window_aids.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#ifndef GAL_VERSION
#error "GAL_VERSION must name the program's version"
#endif

namespace gal {

namespace {

// A folder may follow, for the window.
void addFolderArgument(QCommandLineParser &parser)
{
    parser.addPositionalArgument(
        QStringLiteral("cartella"),
        QStringLiteral("La cartella di input immagini con cui si apre la finestra (di un file, "
                       "la sua cartella)."),
        QStringLiteral("[cartella]"));
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The first option given that only a build without the window takes.
QString buildOptionWithoutBuild(const QCommandLineParser &parser, const CommandLineOptions &options)
{
    // The order of buildOnly() picks the name to report: for "--open --max 5" it is max, which
    // stands earlier in that list.
    for (const QCommandLineOption *option : options.buildOnly())
        if (parser.isSet(*option))
            return option->names().constFirst();
    return QString();
}

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, char **argv)
{
    if (argc <= 1)
        return std::nullopt;
    // Qt allows one application object at a time; this one ends with the function, so the caller
    // can then make its own.
    QCoreApplication app(argc, argv);
    installItalianQtTexts();
    QCommandLineParser parser;
    const CommandLineOptions options;
    setUpParser(parser, options);
    addFolderArgument(parser);
    // Other arguments are judged once Qt has taken its own from the command line.
    parser.parse(app.arguments());
    // The result of parse() is not looked at, so --help beside an unknown option is still
    // answered. Given together, help wins over version.
    if (parser.isSet(options.help)) {
        print(stdout, helpText(parser));
        return 0;
    }
    if (parser.isSet(options.version)) {
        print(stdout, QStringLiteral("Galventorium " GAL_VERSION "\n"));
        return 0;
    }
    return std::nullopt;
}

std::optional<int> refuseOtherArguments(QString *inputFolder)
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() <= 1)
        return std::nullopt;
    QCommandLineParser parser;
    const CommandLineOptions options;
    setUpParser(parser, options);
    addFolderArgument(parser);
    QString problem;
    if (!parser.parse(arguments))
        problem = parser.errorText();
    else if (const QString buildOnly = buildOptionWithoutBuild(parser, options); !buildOnly.isEmpty())
        problem = QStringLiteral("L'opzione --") + buildOnly + QStringLiteral(" vale solo con --build");
    else if (parser.positionalArguments().size() > 1)
        problem = QStringLiteral("Argomento non previsto: ") + parser.positionalArguments().at(1)
            + QStringLiteral(" (si apre una sola cartella)");
    else if (parser.positionalArguments().isEmpty())
        return std::nullopt;
    else if (const QString folder = inputFolderFor(parser.positionalArguments().first()); folder.isEmpty())
        problem = QStringLiteral("Cartella o file non trovato: ") + parser.positionalArguments().first();
    else {
        // Without a pointer the folder is still checked, just not handed over.
        if (inputFolder)
            *inputFolder = folder;
        return std::nullopt;
    }
    print(stderr, QStringLiteral("galventorium: ") + problem + QStringLiteral("\nLe opzioni: galventorium --help\n"));
    return 1;
}

}  // namespace gal
