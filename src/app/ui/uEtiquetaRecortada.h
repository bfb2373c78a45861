// A one-line label for texts of any length (a summary, a status): it never asks the window for
// more width than a few letters, shows what fits with "…" at its end, and the whole text as its
// tooltip when it is cut. A drop-in QLabel: text() and setText() are the label's own.
#pragma once

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

namespace velmora::app {

class TEtiquetaRecortada : public QLabel {
 public:
  explicit TEtiquetaRecortada(QWidget* parent = nullptr) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
  }

  QSize minimumSizeHint() const override {
    return QSize(fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height());
  }
  bool Recortada() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
      if (Recortada())
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
      else
        QToolTip::hideText();
      return true;
    }
    return QLabel::event(e);
  }
};

}  // namespace velmora::app
