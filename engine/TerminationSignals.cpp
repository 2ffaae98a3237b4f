#include "engine/TerminationSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The write end of the pipe that wakes the message loop; set before any handler is installed.
volatile std::sig_atomic_t wakeFd = -1;

// Only async-signal-safe calls here: the message thread does the rest.
extern "C" void wakeMessageThread (int)
{
    const auto savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write ((int) wakeFd, &byte, 1);
    errno = savedErrno;
}

void quitThroughTheApplication (int readFd)
{
    char buffer[16];

    while (::read (readFd, buffer, sizeof (buffer)) > 0)
    {
    }

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

bool makePipe (int (&fds)[2])
{
    if (::pipe (fds) != 0)
        return false;

    for (auto fd : fds)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }

    return true;
}
} // namespace

void quitOnTerminationSignals()
{
    static bool installed = false;

    // No application object in tests and tools, which keep the signals' usual meaning.
    if (installed || juce::JUCEApplicationBase::getInstance() == nullptr)
        return;

    int fds[2];

    if (! makePipe (fds))
        return;

    installed = true;
    wakeFd = fds[1];
    juce::LinuxEventLoop::registerFdCallback (fds[0], [] (int fd)
                                              { quitThroughTheApplication (fd); });

    struct sigaction action
    {
    };
    action.sa_handler = wakeMessageThread;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;

    for (const auto signalNumber : { SIGTERM, SIGHUP, SIGINT })
    {
        struct sigaction previous
        {
        };

        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction (signalNumber, &action, nullptr);
    }
}

#else

void quitOnTerminationSignals()
{
}

#endif
