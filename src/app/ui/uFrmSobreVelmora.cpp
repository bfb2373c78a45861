/*
 * Builds the About box at a fixed size: a body with the logo pushed to the right, two wrapped
 * lines of text and a link label, above a sunken bottom panel holding the maker's line, the
 * build's version and the close button. The link label does not open anything itself. Its
 * activation goes to lnklblVelmoraLinkClick, which passes the site constant to Dialogos, so the
 * href in the label's text never decides where the desktop goes. The close button accepts the
 * dialog.
 */
#include "app/ui/uFrmSobreVelmora.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/uDialogos.h"
#include "app/ui/uImagenes.h"

namespace velmora::app {

TFrmSobreVelmora::TFrmSobreVelmora(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FrmSobreVelmora"));
  setWindowTitle(QStringLiteral("Sobre Velmora Anexos API v1.1"));
  // The size is fixed, so the layouts below must fit 508 by 234: the 259 by 57 logo, the wrapped
  // text and the 41-pixel bottom panel.
  setFixedSize(508, 234);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  auto* cuerpo = new QWidget(this);
  auto* texto = new QVBoxLayout(cuerpo);
  texto->setContentsMargins(16, 0, 16, 6);
  auto* arriba = new QHBoxLayout;
  // The stretch before the logo takes the free width, leaving the logo at the right edge of the
  // body.
  arriba->addStretch(1);
  auto* imgLogo = new QLabel(cuerpo);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setFixedSize(259, 57);
  imgLogo->setPixmap(LogoVelmoraConNombre(QSize(259, 57)));
  arriba->addWidget(imgLogo);
  texto->addLayout(arriba);
  texto->addSpacing(10);

  auto* lbl1 = new QLabel(QString::fromUtf8("El equipo de Velmora les acerca Velmora Anexos API, "
                                            "herramienta gratuita y de uso ilimitado."),
                          cuerpo);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  lbl1->setWordWrap(true);
  texto->addWidget(lbl1);
  auto* lblActualizaciones =
      new QLabel(QString::fromUtf8("No olvide visitar nuestro sitio para novedades y "
                                   "actualizaciones de esta herramienta."),
                 cuerpo);
  lblActualizaciones->setObjectName(QStringLiteral("lblActualizaciones"));
  lblActualizaciones->setWordWrap(true);
  texto->addWidget(lblActualizaciones);
  // This stretch takes the spare height, keeping the link at the bottom of the body, just above
  // the panel.
  texto->addStretch(1);
  auto* lnklblVelmora =
      new QLabel(QStringLiteral("<a href=\"velmora\">Visite Velmora en la web</a>"), cuerpo);
  lnklblVelmora->setObjectName(QStringLiteral("lnklblVelmora"));
  lnklblVelmora->setTextFormat(Qt::RichText);
  // With this false the label does not hand its href to the desktop. linkActivated still fires,
  // and the slot opens the site constant instead.
  lnklblVelmora->setOpenExternalLinks(false);
  lnklblVelmora->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
  texto->addWidget(lnklblVelmora, 0, Qt::AlignRight);
  raiz->addWidget(cuerpo, 1);

  auto* pnlBottom = new QFrame(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(41);
  pnlBottom->setFrameShape(QFrame::Panel);
  pnlBottom->setFrameShadow(QFrame::Sunken);
  auto* abajo = new QHBoxLayout(pnlBottom);
  abajo->setContentsMargins(10, 6, 10, 6);
  auto* lblPoweredBy =
      new QLabel(QString::fromUtf8("Powered by Ostraveko Servicios Informáticos"), pnlBottom);
  lblPoweredBy->setObjectName(QStringLiteral("lblPoweredBy"));
  abajo->addWidget(lblPoweredBy);
  abajo->addStretch(1);
  // Which build a user runs is the first thing a support call asks.
  auto* lblVersion =
      new QLabel(QString::fromUtf8("Versión ") + QStringLiteral(VELMORA_VERSION), pnlBottom);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  // Selectable by mouse, so the version can be copied as text.
  lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  abajo->addWidget(lblVersion);
  abajo->addSpacing(12);
  auto* btnCerrar = new QPushButton(QStringLiteral("&Cerrar"), pnlBottom);
  btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
  abajo->addWidget(btnCerrar);
  raiz->addWidget(pnlBottom);

  connect(lnklblVelmora, &QLabel::linkActivated, this, &TFrmSobreVelmora::lnklblVelmoraLinkClick);
  connect(btnCerrar, &QPushButton::clicked, this, &TFrmSobreVelmora::btnCerrarClick);
}

// The activated link's text is not taken; any click on the link opens the same site.
void TFrmSobreVelmora::lnklblVelmoraLinkClick() {
  // A desktop that cannot open it reports nothing.
  Dialogos().AbrirDireccion(QString::fromLatin1(kSitioVelmora));
}

// accept() closes the dialog with the Accepted result.
void TFrmSobreVelmora::btnCerrarClick() { accept(); }

}  // namespace velmora::app
