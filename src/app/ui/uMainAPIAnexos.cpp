#include "app/ui/uMainAPIAnexos.h"

namespace velmora::app {

TFrmAPIAnexosMain::TFrmAPIAnexosMain(const std::string& settingsPath, QWidget* parent)
    : QMainWindow(parent), FSettingsPath(settingsPath) {
  setObjectName("FrmAPIAnexosMain");
  setWindowTitle(QString::fromUtf8("Velmora - API Anexos - Cliente Genérico"));
  resize(1024, 700);
}

}  // namespace velmora::app
