#include "app/ui/uNavegacionBarra.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace velmora::app {

namespace {

// A button the user can reach: enabled and not hidden on purpose (a button of a window not shown
// yet counts as shown, as it will be with its window).
bool Alcanzable(const QAbstractButton* b) {
  return b->isEnabled() && !(b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

}  // namespace

TNavegacionBarra::TNavegacionBarra(QVector<QAbstractButton*> botones, QObject* parent)
    : QObject(parent), botones_(std::move(botones)) {
  for (QAbstractButton* b : botones_) {
    b->setFocusPolicy(Qt::ClickFocus);
    b->installEventFilter(this);
  }
  Reelegir();
}

QAbstractButton* TNavegacionBarra::Parada() const { return parada_; }

void TNavegacionBarra::FijarParada(QAbstractButton* boton) {
  if (boton == parada_) return;
  // Out of the Tab chain, but still focused by a click or by the arrows.
  if (parada_) parada_->setFocusPolicy(Qt::ClickFocus);
  parada_ = boton;
  if (parada_) parada_->setFocusPolicy(Qt::StrongFocus);
}

QAbstractButton* TNavegacionBarra::Vecino(int desde, int paso) const {
  const int n = static_cast<int>(botones_.size());
  for (int i = desde + paso; i >= 0 && i < n; i += paso)
    if (Alcanzable(botones_[i])) return botones_[i];
  return nullptr;
}

void TNavegacionBarra::Reelegir() {
  // A stop that can no longer take the focus would leave the bar out of the Tab chain.
  if (parada_ && Alcanzable(parada_)) return;
  QAbstractButton* primero = Vecino(-1, 1);
  if (parada_ && !primero) {
    parada_->setFocusPolicy(Qt::ClickFocus);
    parada_ = nullptr;
    return;
  }
  FijarParada(primero);
}

bool TNavegacionBarra::eventFilter(QObject* obj, QEvent* e) {
  auto* boton = qobject_cast<QAbstractButton*>(obj);
  const int i = boton ? static_cast<int>(botones_.indexOf(boton)) : -1;
  if (i < 0) return QObject::eventFilter(obj, e);
  switch (e->type()) {
    case QEvent::FocusIn: FijarParada(boton); break;
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent: Reelegir(); break;
    case QEvent::KeyPress: {
      const auto* k = static_cast<QKeyEvent*>(e);
      if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
      QAbstractButton* destino = nullptr;
      switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: destino = Vecino(i, -1); break;
        case Qt::Key_Down:
        case Qt::Key_Right: destino = Vecino(i, 1); break;
        case Qt::Key_Home: destino = Vecino(-1, 1); break;
        case Qt::Key_End: destino = Vecino(static_cast<int>(botones_.size()), -1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: boton->animateClick(); return true;
        default: return QObject::eventFilter(obj, e);
      }
      // At either end the key does nothing, and goes nowhere else either.
      if (destino) destino->setFocus(Qt::OtherFocusReason);
      return true;
    }
    default: break;
  }
  return QObject::eventFilter(obj, e);
}

}  // namespace velmora::app
