// The pictures and colours the windows share, drawn in code so the program carries no image
// files: the product mark, the side-bar icons, and the gradient header band.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace velmora::app {

// The desktop's "sky blue" of the header panels.
inline QColor ColorCeleste() { return QColor(166, 202, 240); }

// The product mark in a box of the given size (transparent background).
QPixmap LogoVelmora(const QSize& size);
// The product mark with its name beside it, for the About box.
QPixmap LogoVelmoraConNombre(const QSize& size);

// The program's icon (the product mark at the usual icon sizes): windows, dialogs, task bar.
QIcon IconoAplicacion();

// The desktop's default font at a fixed pixel size, for the captions whose height is part of
// the layout; every other text uses the desktop's font as it is, so it stays readable.
QFont FuenteEnPixeles(int pixeles, bool negrita);

// Side-bar icons: 0 sign-in, 1 annex, 3 history, 4 about.
QIcon IconoMenu(int indice);

// A band whose background runs from sky blue on the left to white on the right.
class TBandaDegradada : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace velmora::app
