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
};

const QList<CliCommand>& cliCommands();
const CliCommand* findCliCommand(const QString& name);

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int cliFail(const QString& reason);
