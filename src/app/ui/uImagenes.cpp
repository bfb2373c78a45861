/*
 * Draws the program's pictures with QPainter onto transparent pixmaps: a blue disc with a white
 * "V" as the mark, that mark at seven icon sizes, the mark beside its name, the side-bar icons,
 * and a horizontal gradient band. LogoVelmora is the building block that IconoAplicacion and
 * LogoVelmoraConNombre reuse, and FuenteEnPixeles ties a caption's height to the picture's size.
 */
#include "app/ui/uImagenes.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::app {

namespace {
const QColor kAzul(32, 84, 150);
const QColor kVerde(46, 139, 87);
}  // namespace

QPixmap LogoVelmora(const QSize& size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The mark is a square of the smaller side, centred in the box: for 100×60, lado is 60 and the
  // square starts at (20, 0).
  const qreal lado = std::min(size.width(), size.height());
  const QRectF r((size.width() - lado) / 2.0, (size.height() - lado) / 2.0, lado, lado);
  p.setPen(Qt::NoPen);
  p.setBrush(kAzul);
  // Shrinking the disc by one pixel on each side keeps its antialiased rim inside the pixmap.
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  // A "V" of two strokes.
  QPen pen(Qt::white, lado / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath v;
  // The arms start 28% in from each side and 30% down, and meet at the centre, 72% down.
  v.moveTo(r.left() + lado * 0.28, r.top() + lado * 0.30);
  v.lineTo(r.center().x(), r.top() + lado * 0.72);
  v.lineTo(r.right() - lado * 0.28, r.top() + lado * 0.30);
  p.setBrush(Qt::NoBrush);
  p.drawPath(v);
  return pm;
}

QIcon IconoAplicacion() {
  QIcon icono;
  for (const int lado : {16, 24, 32, 48, 64, 128, 256})
    icono.addPixmap(LogoVelmora(QSize(lado, lado)));
  return icono;
}

QFont FuenteEnPixeles(int pixeles, bool negrita) {
  QFont f = QApplication::font();
  f.setPixelSize(pixeles);
  f.setBold(negrita);
  return f;
}

QPixmap LogoVelmoraConNombre(const QSize& size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The mark is a square of the full height, and the name begins 6 pixels to its right. A height
  // of 40 gives a 22-pixel bold font.
  const int lado = size.height();
  p.drawPixmap(0, 0, LogoVelmora(QSize(lado, lado)));
  p.setFont(FuenteEnPixeles(lado * 55 / 100, true));
  p.setPen(kAzul);
  p.drawText(QRect(lado + 6, 0, size.width() - lado - 6, lado), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Velmora"));
  return pm;
}

QIcon IconoMenu(int indice) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(kAzul, 2);
  p.setPen(pen);
  // Only 0, 1 and 3 have their own drawing; any other index, 4 included, draws the information
  // icon.
  switch (indice) {
    case 0: {  // a person
      p.setBrush(ColorCeleste());
      p.drawEllipse(QRectF(10, 3, 12, 12));
      p.drawRoundedRect(QRectF(5, 17, 22, 12), 6, 6);
      break;
    }
    case 1: {  // a sheet with rows
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 3, 20, 26));
      p.setPen(QPen(kVerde, 2));
      // Rows at y = 9, 14 and 19; the next step, 24, is past 23.
      for (int y = 9; y <= 23; y += 5) p.drawLine(QPointF(10, y), QPointF(22, y));
      break;
    }
    case 3: {  // a list with a clock
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 4, 18, 22));
      for (int y = 10; y <= 20; y += 5) p.drawLine(QPointF(6, y), QPointF(17, y));
      p.setBrush(ColorCeleste());
      p.drawEllipse(QRectF(15, 15, 14, 14));
      // The hands start at the centre of the clock face, which spans 15 to 29.
      p.drawLine(QPointF(22, 22), QPointF(22, 18));
      p.drawLine(QPointF(22, 22), QPointF(25, 22));
      break;
    }
    default: {  // information
      p.setBrush(ColorCeleste());
      p.drawEllipse(QRectF(3, 3, 26, 26));
      p.setFont(FuenteEnPixeles(18, true));
      p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("i"));
      break;
    }
  }
  return QIcon(pm);
}

void TBandaDegradada::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The gradient runs along the current width, so it follows the band when it is resized.
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0, ColorCeleste());
  g.setColorAt(1, Qt::white);
  p.fillRect(rect(), g);
}

}  // namespace velmora::app
