#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace zarvox {

// The jump buttons: each brings the table section whose caption it carries into view.
// Grouped under four headings beside the vertical title "Jump to Parameters in Table";
// the two activity labels stand beside "ScanVib Setup" and "PHR Setup".
class JumpPanel : public QWidget {
  Q_OBJECT
public:
  explicit JumpPanel(QWidget* parent = nullptr);

  // The tag of a jump button: 10 and 11 refresh an activity label first, 1268 reads the group reached.
  static int tagOf(const QPushButton* button);
  QPushButton* button(const QString& caption) const;

  QList<QPushButton*> buttons;
  QList<QLabel*> headings;
  QLabel* vibratoActiveLabel;
  QLabel* phrActiveLabel;

signals:
  void jumpClicked(QPushButton* button);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Text written bottom to top, centred on the label's height, or, inside a scroll area
// that shows less than that, on the top part as high as the area shows (at a large font
// the panel scrolls, and the middle of the whole panel is out of view at first).
class VerticalLabel : public QWidget {
  Q_OBJECT
public:
  explicit VerticalLabel(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The part of the label the text is centred on, in the label's coordinates.
  QRect textArea() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QWidget* scrollViewport() const;

  QString text_;
  QPointer<QWidget> watchedViewport_;
};

}  // namespace zarvox
