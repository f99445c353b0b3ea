#pragma once

#include <QLabel>

namespace zarvox {

// The ON/OFF panel over a "Button" row's value: a click or the Space key toggles it. Its tag is 1 when ON.
class OnOffPanel : public QLabel {
  Q_OBJECT
public:
  explicit OnOffPanel(QWidget* parent = nullptr);

  // The ON or OFF look; sends nothing.
  void ShowOnOff(bool on);
  bool isOn() const { return tag_ == 1; }
  int tag() const { return tag_; }

signals:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  int tag_ = 0;
};

}  // namespace zarvox
