#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

namespace gal {

// Every option of the command line, for the window's start and for a build without it:
// one set, so that --help lists them all.
struct CommandLineOptions {
    CommandLineOptions();

    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption build;
    QCommandLineOption input;
    QCommandLineOption output;
    QCommandLineOption extension;
    QCommandLineOption max;
    QCommandLineOption perRow;
    QCommandLineOption upper;
    QCommandLineOption noBackground;
    QCommandLineOption noTitle;
    QCommandLineOption overwrite;
    QCommandLineOption open;

    // The options that mean something only with --build.
    QList<const QCommandLineOption *> buildOnly() const;
};

// The parser with every option and the program's description.
void setUpParser(QCommandLineParser &parser, const CommandLineOptions &options);

// The help: Qt's list of the options, then the exit codes of a build.
QString helpText(const QCommandLineParser &parser);

}  // namespace gal
