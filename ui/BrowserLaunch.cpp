/*
 * Opens an address in a web browser without a shell. On Linux and BSD, every candidate program is
 * resolved to a full path before forking, so the forked children only make system calls. A double
 * fork leaves a detached process that runs the programs in turn, with the address as their one
 * argument, until one exits with status 0. The caller waits only for the short-lived middle
 * process. Elsewhere the framework's launch is used, and WebLink sends its clicks through its
 * replaceable open callback.
 */
#include "ui/BrowserLaunch.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;
#endif

namespace ui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // execvp's search, done before forking so that the child calls nothing but system calls.
    std::string findProgram (const juce::String& name)
    {
        // A candidate must be a regular file that this process may execute.
        const auto isProgram = [] (const std::string& path)
        {
            struct stat info
            {
            };
            return stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (path.c_str(), X_OK) == 0;
        };

        // A name containing a slash is checked as given and never searched for.
        if (name.containsChar ('/'))
            return isProgram (name.toStdString()) ? name.toStdString() : std::string();

        const auto* const path = std::getenv ("PATH");
        juce::StringArray folders;
        // An unset PATH falls back to this fixed list. Empty entries are skipped below.
        folders.addTokens (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");

        for (const auto& folder : folders)
        {
            const auto candidate = (folder + "/" + name).toStdString();

            if (folder.isNotEmpty() && isProgram (candidate))
                return candidate;
        }

        return {};
    }

    void waitForChild (pid_t child, int& status)
    {
        // Only an interrupted wait is retried. Any other failure leaves status as it was.
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
} // namespace

const juce::StringArray& browserPrograms()
{
    static const juce::StringArray programs { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" };
    return programs;
}

bool startFirstThatOpens (const juce::StringArray& programs, const juce::String& address)
{
    // Programs that cannot be found are dropped, and the order of the rest is kept.
    std::vector<std::string> paths;

    for (const auto& program : programs)
        if (auto path = findProgram (program); ! path.empty())
            paths.push_back (std::move (path));

    if (paths.empty())
        return false;

    // commands holds raw pointers into argument and paths, so both must stay alive and unchanged
    // until the fork. Everything is allocated here, before forking.
    auto argument = address.toStdString();
    std::vector<std::vector<char*>> commands;

    for (auto& path : paths)
        commands.push_back ({ path.data(), argument.data(), nullptr });

    // The middle process leaves at once and is reaped here; the one that starts the browsers is
    // then the system's to reap, and waits for them outside this program (and this module).
    const auto middle = fork();

    // When the first fork fails, nothing is started.
    if (middle < 0)
        return false;

    if (middle == 0)
    {
        // Any nonzero return ends the middle process at once. Only its new child goes on.
        if (fork() != 0)
            _exit (0);

        // A new session detaches the launcher from this program's terminal and process group.
        setsid();
        signal (SIGCHLD, SIG_DFL); // the host may ignore it, which would hide the exit statuses
        sigset_t none;
        sigemptyset (&none);
        // The inherited signal mask is cleared, so the browsers do not start with signals blocked.
        sigprocmask (SIG_SETMASK, &none, nullptr);

        for (auto& command : commands)
        {
            const auto browser = fork();

            if (browser == 0)
            {
                execve (command[0], command.data(), environ);
                // A failed execve exits with 127. That counts as not opened, and the next program
                // is tried.
                _exit (127);
            }

            int status = 0;

            if (browser > 0)
                waitForChild (browser, status);

            // Only a normal exit with status 0 stops the loop. A nonzero status or a signal moves
            // on to the next program.
            if (browser > 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0)
                _exit (0);
        }

        _exit (1);
    }

    int status = 0;
    waitForChild (middle, status);
    // True once the middle process is reaped, whether or not any browser later opens the address.
    return true;
}

bool openInBrowser (const juce::String& address)
{
    return startFirstThatOpens (browserPrograms(), address);
}
#else
const juce::StringArray& browserPrograms()
{
    static const juce::StringArray none;
    return none;
}

bool startFirstThatOpens (const juce::StringArray&, const juce::String&)
{
    return false;
}

bool openInBrowser (const juce::String& address)
{
    return juce::URL (address).launchInDefaultBrowser();
}
#endif

void WebLink::clicked()
{
    // An empty open callback makes the click do nothing.
    if (open != nullptr)
        open (getURL().toString (true));
}
} // namespace ui
