#pragma once

// The standalone program only: SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C) ask the
// message thread to quit through the application's normal path, which saves the settings and the
// plug-in state as closing the window does. A second signal acts as usual, should that quit hang.
// Message thread; installs once per process and only in a running application; does nothing where
// these signals do not exist.
void quitOnTerminationSignals();
