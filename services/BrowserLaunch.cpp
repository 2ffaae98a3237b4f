#include "services/BrowserLaunch.h"

#if JUCE_LINUX
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;
#endif

namespace ui
{
#if JUCE_LINUX
namespace
{
    // execvp's search, without its reading of an empty PATH entry as the current folder.
    std::string findProgram (const juce::String& name)
    {
        const auto isProgram = [] (const std::string& path)
        {
            struct stat info
            {
            };
            return stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (path.c_str(), X_OK) == 0;
        };

        if (name.containsChar ('/'))
            return isProgram (name.toStdString()) ? name.toStdString() : std::string();

        const auto* const path = std::getenv ("PATH");
        juce::StringArray folders;
        folders.addTokens (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");

        for (const auto& folder : folders)
        {
            const auto candidate = (folder + "/" + name).toStdString();

            if (folder.isNotEmpty() && isProgram (candidate))
                return candidate;
        }

        return {};
    }

    // Starts path with argument as a program of its own; -1 when it could not be executed (the C
    // library reports a failed exec here). The caller waits only until the exec.
    pid_t startProgram (std::string path, std::string argument)
    {
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_t actions;

        if (posix_spawnattr_init (&attributes) != 0)
            return -1;

        if (posix_spawn_file_actions_init (&actions) != 0)
        {
            posix_spawnattr_destroy (&attributes);
            return -1;
        }

        // Nothing of this process's signal state, terminal session or descriptors (close-on-exec
        // or not: a host's listening sockets, locks and devices) may outlive it in the browser.
        sigset_t all, none;
        sigfillset (&all);
        sigemptyset (&none);
        const auto flags = (short) (POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        const auto ready = posix_spawnattr_setflags (&attributes, flags) == 0
                           && posix_spawnattr_setsigdefault (&attributes, &all) == 0
                           && posix_spawnattr_setsigmask (&attributes, &none) == 0
                           && posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                           && posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
                           && posix_spawn_file_actions_adddup2 (&actions, 1, 2) == 0
                           && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0;

        char* arguments[] = { path.data(), argument.data(), nullptr };
        pid_t child = -1;

        if (! ready || posix_spawn (&child, path.c_str(), &actions, &attributes, arguments, environ) != 0)
            child = -1;

        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return child;
    }

    // Reaps the programs started here, each through a descriptor of that process alone, so that
    // a child the host waits for itself is never taken from it. One thread, started with the
    // first program and stopped when the program or module unloads (a browser still running then
    // is left to the host).
    class ChildReaper
    {
    public:
        static ChildReaper& instance()
        {
            static ChildReaper reaper;
            return reaper;
        }

        ~ChildReaper()
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                stopping = true;
            }

            wake();

            if (thread.joinable())
                thread.join();

            for (const auto descriptor : children)
                close (descriptor);

            for (const auto descriptor : wakePipe)
                if (descriptor >= 0)
                    close (descriptor);
        }

        // Any thread.
        void watch (pid_t child)
        {
            // A host that ignores SIGCHLD has its children reaped by the system, and their
            // numbers may be reused at once.
            struct sigaction current
            {
            };

            if (sigaction (SIGCHLD, nullptr, &current) == 0 && (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0))
                return;

            // The system call itself: glibc 2.36 declares its wrapper without C linkage.
            const auto descriptor = (int) syscall (SYS_pidfd_open, child, 0);

            if (descriptor < 0)
                return;

            const std::lock_guard<std::mutex> guard (lock);

            if (! startThread())
            {
                close (descriptor);
                return;
            }

            children.push_back (descriptor);
            wake();
        }

    private:
        ChildReaper() = default;

        bool startThread()
        {
            if (thread.joinable())
                return true;

            if (wakePipe[0] < 0 && pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
                return false;

            try
            {
                thread = std::thread (&ChildReaper::run, this);
            }
            catch (const std::system_error&)
            {
                return false;
            }

            return true;
        }

        void wake() const
        {
            if (wakePipe[1] >= 0)
                juce::ignoreUnused (write (wakePipe[1], "", 1));
        }

        void run()
        {
            std::vector<pollfd> waits;

            for (;;)
            {
                {
                    const std::lock_guard<std::mutex> guard (lock);

                    if (stopping)
                        return;

                    waits.assign (1, { wakePipe[0], POLLIN, 0 });

                    for (const auto descriptor : children)
                        waits.push_back ({ descriptor, POLLIN, 0 });
                }

                if (poll (waits.data(), (nfds_t) waits.size(), -1) < 0 && errno != EINTR)
                    return;

                char drained[64];

                while (read (wakePipe[0], drained, sizeof (drained)) > 0)
                {
                }

                for (size_t i = 1; i < waits.size(); ++i)
                    if (waits[i].revents != 0 && reap (waits[i].fd))
                        forget (waits[i].fd);
            }
        }

        // True once nothing is left to wait for: the program ended and is reaped now, or someone
        // else reaped it.
        static bool reap (int descriptor)
        {
            siginfo_t info {};

            if (waitid (P_PIDFD, (id_t) descriptor, &info, WEXITED | WNOHANG) < 0)
                return errno != EINTR;

            return info.si_pid != 0;
        }

        void forget (int descriptor)
        {
            const std::lock_guard<std::mutex> guard (lock);
            children.erase (std::remove (children.begin(), children.end(), descriptor), children.end());
            close (descriptor);
        }

        std::mutex lock;
        std::vector<int> children; // pidfds; under lock
        bool stopping = false; // under lock
        int wakePipe[2] { -1, -1 }; // made under lock before the thread starts
        std::thread thread; // under lock
    };
} // namespace

const juce::StringArray& browserPrograms()
{
    static const juce::StringArray programs { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" };
    return programs;
}

bool startFirstAvailable (const juce::StringArray& programs, const juce::String& address)
{
    for (const auto& program : programs)
    {
        if (const auto path = findProgram (program); ! path.empty())
        {
            if (const auto child = startProgram (path, address.toStdString()); child > 0)
            {
                ChildReaper::instance().watch (child);
                return true;
            }
        }
    }

    return false;
}

bool openInBrowser (const juce::String& address)
{
    return startFirstAvailable (browserPrograms(), address);
}
#else
const juce::StringArray& browserPrograms()
{
    static const juce::StringArray none;
    return none;
}

bool startFirstAvailable (const juce::StringArray&, const juce::String&)
{
    return false;
}

bool openInBrowser (const juce::String& address)
{
    return juce::URL (address).launchInDefaultBrowser();
}
#endif
} // namespace ui
