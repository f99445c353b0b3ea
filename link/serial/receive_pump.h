#pragma once

#include <QObject>
#include <QTimer>

namespace zarvox {

// Takes what the module sends without being asked: frames of values, lines, prompts.
// Its 10 ms timer runs from the log window's creation to the end of the program.
class ReceivePump : public QObject {
  Q_OBJECT
public:
  explicit ReceivePump(QObject* parent = nullptr);
  ~ReceivePump() override;

  void Timer1Elapsed();

  // The pump of the running program, if one exists.
  static ReceivePump* instance();
  QTimer& timer() { return Timer1; }

private:
  QTimer Timer1;
};

}  // namespace zarvox
