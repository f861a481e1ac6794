#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QApplication;

namespace morva {

// What a program says of itself on the terminal.
struct ProgramAbout {
    QString command;     // "MORVA_Editor"
    QString title;       // "MORVA Editor"
    QString version;     // "1.0.10"
    QString description; // one line
    bool takesFile = false;
};

// The program's options: --help and --version are answered on the terminal, an unknown
// option or a stray argument is refused with the reason and a usage line.
class CommandLine {
public:
    explicit CommandLine(ProgramAbout about) : about_(std::move(about)) {}

    // The arguments as main got them, before QApplication: answers --help and --version with
    // no display at all. An argument it does not know may be one of Qt's own, so it lets it
    // pass here. nullopt: go on; otherwise end with that exit status.
    std::optional<int> AnswerEarly(int argc, char** argv);
    // QApplication::arguments(), Qt's own options taken out: everything else must be known.
    std::optional<int> Answer(const QStringList& arguments);

    // The files named, once Answer let the program go on (at most one is opened).
    const QStringList& Files() const { return files_; }

    // What Answer would print on stdout and stderr, and their printing.
    QString out;
    QString err;
    void Print() const;

private:
    std::optional<int> Read(const QStringList& arguments, bool qtMayFollow);

    ProgramAbout about_;
    QStringList files_;
};

// The application of a program that answers its options: nullptr, with the exit status in
// end, where the options end the program (answered before any display is needed, or
// refused). The application takes Qt's own options out of argc and argv.
std::unique_ptr<QApplication> StartApplication(CommandLine& line, int& argc, char** argv, int& end);

} // namespace morva
