/*
 * Answers or refuses a program's command-line options in two passes over the same Read. The first
 * runs before QApplication exists and lets unknown arguments through; the second sees what
 * QApplication left and refuses them. Read puts its text in out or err and returns an exit status,
 * or nullopt to go on. StartApplication runs both passes in order, and prints when either ends the
 * program.
 */
#include "platform/command_line.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

namespace morva {

namespace {

QString UsageLine(const ProgramAbout& about) {
    return QStringLiteral("Usage: ") + about.command + QStringLiteral(" [options]") +
           (about.takesFile ? QStringLiteral(" [FILE]") : QString()) + QLatin1Char('\n');
}

} // namespace

std::optional<int> CommandLine::AnswerEarly(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return Read(arguments, true);
}

std::optional<int> CommandLine::Answer(const QStringList& arguments) {
    return Read(arguments, false);
}

std::optional<int> CommandLine::Read(const QStringList& arguments, bool qtMayFollow) {
    QCommandLineParser parser;
    parser.setApplicationDescription(about_.description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (about_.takesFile) {
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A problem file to open at start."),
                                     QStringLiteral("[FILE]"));
    }
    // A parse error in the early pass postpones everything, even --help: with "--help -style
    // fusion" the help is printed by the second pass, once Qt has taken its option out.
    if (!parser.parse(arguments)) {
        if (qtMayFollow) {
            return std::nullopt;
        }
        err = about_.command + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n') +
              UsageLine(about_);
        return 2;
    }
    // Qt adds --help-all beside --help; Qt's own options are in its documentation.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Qt's help names the program by its file; the usage line is ours.
        QString text = parser.helpText();
        // Replaces everything up to and including the first line break. Without a break, indexOf
        // gives -1, the length becomes 0 and the usage line is just put in front.
        text.replace(0, text.indexOf(QLatin1Char('\n')) + 1, UsageLine(about_));
        out = text;
        return 0;
    }
    if (parser.isSet(version)) {
        out = about_.title + QLatin1Char(' ') + about_.version + QLatin1Char('\n');
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (!about_.takesFile && !positional.isEmpty()) {
        if (qtMayFollow) {
            return std::nullopt;
        }
        err = about_.command + QStringLiteral(": unexpected argument '") + positional.front() +
              QStringLiteral("'\n") + UsageLine(about_);
        return 2;
    }
    // Both passes can store files; the second overwrites the first, so Files() ends up without
    // Qt's own arguments.
    files_ = positional;
    return std::nullopt;
}

std::unique_ptr<QApplication> StartApplication(CommandLine& line, int& argc, char** argv,
                                               int& end) {
    // --help and --version need no display.
    if (const std::optional<int> early = line.AnswerEarly(argc, argv)) {
        line.Print();
        end = *early;
        return nullptr;
    }
    // QApplication keeps the reference to argc, so the caller's variable must live as long as the
    // application.
    auto app = std::make_unique<QApplication>(argc, argv);
    if (const std::optional<int> late = line.Answer(QApplication::arguments())) {
        line.Print();
        end = *late;
        return nullptr;
    }
    return app;
}

// Each temporary byte array lives until its fputs call ends, so constData stays valid; an empty
// text prints nothing.
void CommandLine::Print() const {
    std::fputs(out.toLocal8Bit().constData(), stdout);
    std::fputs(err.toLocal8Bit().constData(), stderr);
}

} // namespace morva
