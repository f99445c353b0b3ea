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

  // One turn of the pump: takes one unasked frame, prompt or line if bytes wait.
  void pumpOnce();

  // The pump of the running program, if one exists.
  static ReceivePump* instance();
  QTimer& timer() { return pumpTimer; }

private:
  QTimer pumpTimer;
};

}  // namespace zarvox
