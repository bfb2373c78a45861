// The keyboard inside a bar of buttons (the main window's side bar): the bar is one Tab stop,
// and the arrow keys move between its buttons, as in a toolbar or a list. With twenty buttons
// each a stop of its own, the file field lay twenty Tab presses away from the annex buttons.
//
// Exactly one enabled button of the bar is in the Tab chain at a time: the one that last had
// the focus (at first the first enabled one). Up/Down (and Left/Right) go to the previous or
// next enabled button, Home/End to the first or last; Enter presses the button as Space does.
// Lives on the user-interface thread; the buttons are borrowed (the bar's parent owns them) and
// the object goes with the parent it is given.
#pragma once

#include <QObject>
#include <QVector>

class QAbstractButton;

namespace velmora::app {

class TNavegacionBarra : public QObject {
  Q_OBJECT
 public:
  // `botones` in the order the arrows walk them.
  TNavegacionBarra(QVector<QAbstractButton*> botones, QObject* parent);

  // The button that is the bar's Tab stop (nullptr when every button is disabled).
  QAbstractButton* Parada() const;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  void FijarParada(QAbstractButton* boton);
  // The enabled, visible-to-the-bar button `paso` places from `desde` (clamped at the ends);
  // nullptr when there is none.
  QAbstractButton* Vecino(int desde, int paso) const;
  void Reelegir();

  QVector<QAbstractButton*> botones_;
  QAbstractButton* parada_ = nullptr;
};

}  // namespace velmora::app
