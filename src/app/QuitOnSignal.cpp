/*
 * Watches the termination self-pipe and quits the Qt event loop when a request arrives.
 */
#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "core/Platform.h"

namespace velmora::app {

void QuitOnTerminationSignals(QObject* parent) {
  const int requests = platform::TerminationRequests();
  // With no descriptor to watch, nothing is installed.
  if (requests < 0) return;
  auto* notifier = new QSocketNotifier(requests, QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    platform::DrainTerminationRequests();
    QCoreApplication::quit();
  });
}

}  // namespace velmora::app
