#pragma once

#include <QString>
#include <QStringList>

// One command of the tool: its name, arguments, help, and how it runs once connected.
struct CliCommand {
  QString name;
  QString arguments;  // as shown in the usage line
  QString summary;
  int minArgs;
  int maxArgs;
  enum FileArg { NoFile, OptionalOutput, Output, Input } file;  // -o FILE or -i FILE
  bool needsLink;
  // Returns the exit code; writes a one-line reason to stderr on failure.
  int (*run)(const QStringList& args, const QString& file);
  // What is wrong with the arguments, found before any connect; empty when nothing is.
  QString (*check)(const QStringList& args) = nullptr;
  // Whether these arguments need the module, where that depends on them; else needsLink.
  bool (*needsLinkFor)(const QStringList& args) = nullptr;
};

const QList<CliCommand>& cliCommands();
const CliCommand* findCliCommand(const QString& name);

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int cliFail(const QString& reason);

// Information lines (not results, not errors): left out with -q, on stderr when standard
// output carries a file's bytes.
void cliInfo(const QString& line);

// "-" as a file name: standard input or output.
bool isStdio(const QString& file);
// Writes bytes to FILE through a save file, or to standard output for "-"; false with the
// reason printed.
bool writeOutput(const QString& file, const QByteArray& bytes);

// "N must be a number from LOW to HIGH, not ..." for a text that is not one, else empty.
QString numberProblem(const QString& what, const QString& text, int low, int high);
