// The main window: side bar of annex kinds, the imported rows, period and send controls.
#pragma once

#include <QMainWindow>
#include <string>

namespace velmora::app {

class TFrmAPIAnexosMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFrmAPIAnexosMain(const std::string& settingsPath, QWidget* parent = nullptr);

 private:
  std::string FSettingsPath;
};

}  // namespace velmora::app
