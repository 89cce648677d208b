/*
 * Defines the option set once for the parsers of the window's start and of the build. The
 * constructor gives the options their names and help texts, setUpParser registers them with a
 * parser, and callers then question that parser with the same members. The help text is Qt's own
 * listing followed by the exit codes of a build.
 */
#include "app/command_line_options.h"

#include <QCoreApplication>

namespace gal {

// The last argument of some options, such as "cartella" or "N", is the value name shown in the
// help, and its presence makes Qt expect a value: --max takes the 12 of "--max 12", while --upper
// takes nothing. No default is given to Qt, so value() of an absent option is an empty string; the
// defaults named in these texts are applied by the code that reads the values.
CommandLineOptions::CommandLineOptions()
    : help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra questo aiuto ed esce.")),
      version({QStringLiteral("v"), QStringLiteral("version")},
              QStringLiteral("Mostra la versione del programma ed esce.")),
      build(QStringLiteral("build"),
            QStringLiteral("Costruisce il sito senza finestra, con le impostazioni date dalle opzioni seguenti: "
                           "nessuno schermo richiesto, per script, server e lavori pianificati.")),
      input(QStringLiteral("input"), QStringLiteral("Cartella di input immagini (obbligatoria con --build)."),
            QStringLiteral("cartella")),
      output(QStringLiteral("output"),
             QStringLiteral("Nome file di output: la pagina del sito, con le cartelle dell'album accanto "
                            "(obbligatoria con --build)."),
             QStringLiteral("pagina")),
      extension(QStringLiteral("extension"),
                QStringLiteral("Ricerca files con estensione <est>, come la casella della finestra: * (il "
                               "predefinito) cerca i tipi di immagine noti, niente cerca le cartelle. Ripetuta, le "
                               "ricerche si sommano nell'elenco, come piu' ricerche nella finestra."),
                QStringLiteral("est")),
      max(QStringLiteral("max"),
          QStringLiteral("Max. n.files per pag.HTM: i files di ogni cartella dell'album (predefinito: 9)."),
          QStringLiteral("N")),
      perRow(QStringLiteral("per-row"),
             QStringLiteral("Max. immagini per riga della pagina (predefinito: come nella finestra, 1 fino a 54 "
                            "files, 5 oltre)."),
             QStringLiteral("N")),
      upper(QStringLiteral("upper"),
            QStringLiteral("Maiuscole: i nomi del sito in lettere maiuscole (predefinito: minuscole).")),
      noBackground(QStringLiteral("no-background"),
                   QStringLiteral("Elimino sfondo: la pagina senza immagine di sfondo.")),
      noTitle(QStringLiteral("no-title"), QStringLiteral("Elimino titolo: la pagina senza il titolo scorrevole.")),
      overwrite(
          QStringLiteral("overwrite"),
          QStringLiteral("Sostituisce la pagina se esiste gia'; senza, la costruzione si ferma prima di scriverla.")),
      open(QStringLiteral("open"), QStringLiteral("Apre la pagina creata con il programma del desktop."))
{
}

QList<const QCommandLineOption *> CommandLineOptions::buildOnly() const
{
    // The pointers lead into this object, so the list must not outlive it. A new build setting
    // belongs here as well as in setUpParser, or the window's start would accept it without a
    // word.
    return {&input, &output, &extension, &max, &perRow, &upper, &noBackground, &noTitle, &overwrite, &open};
}

void setUpParser(QCommandLineParser &parser, const CommandLineOptions &options)
{
    // The description ends with applicationDirPath(), which needs an application object to exist
    // before a parser is set up.
    parser.setApplicationDescription(
        QStringLiteral("Galventorium trasforma le immagini e i file multimediali di una cartella e delle sue "
                       "sottocartelle in un piccolo sito web statico.\n"
                       "Si usa dalla sua finestra, che si apre avviando il programma senza opzioni, oppure dalla "
                       "riga di comando con --build:\n"
                       "  galventorium --build --input CARTELLA --output PAGINA [opzioni]\n"
                       "Modelli e immagini delle pagine sono nella cartella del programma: ")
        + QCoreApplication::applicationDirPath());
    // An option left out of this list is unknown to the parser: parse() fails on it and isSet()
    // returns false.
    parser.addOptions({options.help, options.version, options.build, options.input, options.output, options.extension,
                       options.max, options.perRow, options.upper, options.noBackground, options.noTitle,
                       options.overwrite, options.open});
}

QString helpText(const QCommandLineParser &parser)
{
    // These codes repeat the values of the build's ExitCode by hand, so a change there has to be
    // carried over here.
    return parser.helpText()
        + QStringLiteral("\nCodici di uscita di --build:\n"
                         "  0  sito costruito\n"
                         "  1  sito costruito con avvisi (copie, pagine o immagini non riuscite)\n"
                         "  2  opzioni o impostazioni non valide, o nessun file da elaborare\n"
                         "  3  pagina gia' esistente lasciata com'era (senza --overwrite)\n"
                         "  4  interrotto da SIGINT o SIGTERM: il sito fin li' costruito funziona\n");
}

}  // namespace gal
