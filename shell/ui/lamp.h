#pragma once

#include <QLabel>

namespace zarvox {

// A coloured panel with a caption, lit or dark: the link, busy and finalized lamps.
// What a screen reader hears follows what the lamp shows: its accessible name is the
// lamp's name and its caption when lit ("Link lamp: MIDI"), its name and the words for
// dark when dark ("Link lamp: not connected"); the description says "lit" or "dark".
class Lamp : public QLabel {
  Q_OBJECT
public:
  Lamp(const QString& caption, QRgb colour, QWidget* parent = nullptr);
  void setColour(QRgb colour);
  QRgb colour() const { return colour_; }
  // The designs' dark colours have no channel above 0x40, their lit ones one of 0xFF.
  bool isLit() const;
  void setCaption(const QString& caption);
  // The design's size, or larger where the font in use needs it for the widest caption.
  void setFixedSizeFor(QSize design, const QStringList& captions);
  // `name` is what the lamp is ("Link lamp"); `darkWords` what its dark state means
  // ("not connected"); without them a dark lamp reads as its caption and "off".
  void setSpokenName(const QString& name, const QString& darkWords = {});

private:
  void updateSpokenText();

  QRgb colour_ = 0;
  QString name_;
  QString darkWords_;
};

}  // namespace zarvox
