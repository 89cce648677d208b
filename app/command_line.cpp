#include "command_line.h"

#include "main_module.h"
#include "window_aids.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#ifndef GAL_VERSION
#error "GAL_VERSION must name the program's version"
#endif

namespace gal {

namespace {

struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Mostra questo aiuto ed esce.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Mostra la versione del programma ed esce.")};
};

void setUp(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(
        QStringLiteral("Galventorium trasforma le immagini e i file multimediali di una cartella e delle sue "
                       "sottocartelle in un piccolo sito web statico.\n"
                       "Si usa dalla sua finestra, che si apre avviando il programma senza opzioni.\n"
                       "Modelli e immagini delle pagine sono nella cartella del programma: ")
        + QCoreApplication::applicationDirPath());
    parser.addPositionalArgument(QStringLiteral("cartella"),
                                 QStringLiteral("La cartella di input immagini con cui si apre la finestra (di un file, "
                                                "la sua cartella)."),
                                 QStringLiteral("[cartella]"));
    parser.addOption(options.help);
    parser.addOption(options.version);
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, char **argv)
{
    if (argc <= 1)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    installItalianQtTexts();
    QCommandLineParser parser;
    const Options options;
    setUp(parser, options);
    // Other arguments are judged once Qt has taken its own from the command line.
    parser.parse(app.arguments());
    if (parser.isSet(options.help)) {
        print(stdout, parser.helpText());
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
    const Options options;
    setUp(parser, options);
    QString problem;
    if (!parser.parse(arguments))
        problem = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        problem = QStringLiteral("Argomento non previsto: ") + parser.positionalArguments().at(1)
                  + QStringLiteral(" (si apre una sola cartella)");
    else if (parser.positionalArguments().isEmpty())
        return std::nullopt;
    else if (const QString folder = inputFolderFor(parser.positionalArguments().first()); folder.isEmpty())
        problem = QStringLiteral("Cartella o file non trovato: ") + parser.positionalArguments().first();
    else {
        if (inputFolder)
            *inputFolder = folder;
        return std::nullopt;
    }
    print(stderr, QStringLiteral("galventorium: ") + problem + QStringLiteral("\nLe opzioni: galventorium --help\n"));
    return 1;
}

}  // namespace gal
