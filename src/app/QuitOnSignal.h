// Termination signals (SIGTERM from a logout or `kill`, SIGINT, SIGHUP) close the program the way
// its window's close button does. The embedded database engine installs handlers of its own for
// these signals when it starts and swallows them, so the program would otherwise outlive the
// desktop session; the handlers here replace them once the engine is up.
#pragma once

class QObject;

namespace velmora::app {

// Routes the signals to QCoreApplication::quit() through a self-pipe (a signal handler may only
// write a byte). Call after the database has been opened, from the user-interface thread.
void QuitOnTerminationSignals(QObject* parent);

}  // namespace velmora::app
