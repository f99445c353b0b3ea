#pragma once

#include <QLabel>

namespace zarvox {

// A coloured panel with a caption, lit or dark: the link and busy lamps.
class Lamp : public QLabel {
  Q_OBJECT
public:
  Lamp(const QString& caption, QRgb colour, QWidget* parent = nullptr);
  void setColour(QRgb colour);
  QRgb colour() const { return colour_; }

private:
  QRgb colour_ = 0;
};

}  // namespace zarvox
