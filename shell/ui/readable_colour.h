#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QPushButton>

namespace zarvox {

// Contrast between two colours as the usual accessibility rule measures it: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// Text in a colour that means something (where a value is stored, a warning) keeps that
// colour. On a dark ground where it would read worse than 4.5:1 it gets a ground of its own,
// white or black, whichever reads better; on a light ground, where these colours were
// chosen, and wherever it reads, no ground is needed (an invalid colour).
QColor groundForFixedText(const QColor& text, const QColor& ground);

// Colours a label's text (WindowText) or a button's caption (ButtonText), with a ground of
// its own (above) when the ground it inherits is dark and the text would not read there.
void setFixedTextColour(QWidget* widget, const QColor& text, QPalette::ColorRole role = QPalette::WindowText);

// A push button whose caption changes colour (above) again and again. Every palette a widget
// is given is new to the style, which keeps its drawings keyed on the palette's identity, and Qt
// keeps a key for each drawing it ever cached: this button draws with the palette it drew with
// before whenever the colours are the same, so its drawings are found again, not made anew.
class ColouredCaptionButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<QPalette> drawnWith_;  // the newest last
};

}  // namespace zarvox
