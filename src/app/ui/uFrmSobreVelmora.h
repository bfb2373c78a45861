// The About box: the product's mark, two lines of text, the maker's line and a link that asks
// the desktop to open the product's web site.
#pragma once

#include <QDialog>

namespace velmora::app {

// The address the link opens, whatever part of its text is clicked.
inline constexpr const char* kSitioVelmora = "https://www.velmora.com.ar";

class TFrmSobreVelmora : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmSobreVelmora(QWidget* owner = nullptr);

 private slots:
  void lnklblVelmoraLinkClick();
  void btnCerrarClick();
};

}  // namespace velmora::app
