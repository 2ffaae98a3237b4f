#include "services/BrowserLaunch.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Stand-in browsers (tests/services/browser) in a folder of their own, each started by its own name.
class StandIns
{
public:
    struct Record
    {
        juce::StringArray arguments;
        std::map<juce::String, juce::String> values; // "pid", "ppid", "sid", "exe", "fdN", "SigIgn", "SigBlk"
    };

    StandIns() { folder.createDirectory(); }
    ~StandIns() { folder.deleteRecursively(); }

    // hold: it waits for a signal once it has recorded; fail: it exits with status 3.
    juce::String add (const juce::String& name, bool hold = false, bool fail = false) const
    {
        const auto file = folder.getChildFile (name);
        juce::File (ORVO_STAND_IN_BROWSER).createSymbolicLink (file, true);

        if (hold)
            folder.getChildFile (name + ".hold").create();

        if (fail)
            folder.getChildFile (name + ".fail").create();

        return file.getFullPathName();
    }

    // An executable file that the system cannot run.
    juce::String addUnrunnable (const juce::String& name, const juce::String& content) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (content);
        file.setExecutePermission (true);
        return file.getFullPathName();
    }

    bool wasStarted (const juce::String& name) const { return folder.getChildFile (name + ".state").exists(); }

    // What the stand-in recorded, once it has (10 s at most).
    std::optional<Record> recordOf (const juce::String& name) const
    {
        for (const auto end = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (5))
        {
            juce::MemoryBlock data;

            if (! folder.getChildFile (name + ".args").loadFileAsData (data))
                continue;

            Record record;
            const auto* text = static_cast<const char*> (data.getData());

            for (size_t start = 0, i = 0; i < data.getSize(); ++i)
                if (text[i] == 0)
                {
                    record.arguments.add (juce::String::fromUTF8 (text + start, (int) (i - start)));
                    start = i + 1;
                }

            for (const auto& line : juce::StringArray::fromLines (folder.getChildFile (name + ".state").loadFileAsString()))
                if (line.isNotEmpty())
                    record.values[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false);

            return record;
        }

        return std::nullopt;
    }

    const juce::File folder { juce::File::createTempFile ("browsers") };
};

enum class HostKind
{
    ordinary,
    ignoresChildSignal,
    subreaper
};

volatile sig_atomic_t hostTerminated = 0;

// A host process: a child of the test that takes on its kind, holds descriptors (close-on-exec
// and not, a listening socket among them), ignores SIGHUP, blocks SIGUSR1, handles SIGTERM and has
// a child of its own to wait for, then runs start. It stays until finish.
class Host
{
public:
    Host (HostKind kind, const std::function<bool()>& start)
    {
        if (pipe (report) != 0 || pipe (command) != 0)
            return;

        pid = fork();

        if (pid == 0)
        {
            close (report[0]);
            close (command[1]);
            _exit (run (kind, start));
        }

        close (report[1]);
        close (command[0]);
    }

    ~Host() { finish(); }

    // Whether start gave true; once it has returned.
    bool started() const
    {
        char answer = 0;
        return read (report[0], &answer, 1) == 1 && answer == 'y';
    }

    // Ends the host: 0 when its own child's status still came to it and no SIGTERM reached it.
    int finish()
    {
        if (pid <= 0)
            return -1;

        close (command[1]);
        close (report[0]);
        int status = 0;
        const auto ended = waitpid (pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    pid_t pid = -1;

private:
    int run (HostKind kind, const std::function<bool()>& start) const
    {
        if (kind == HostKind::ignoresChildSignal)
            signal (SIGCHLD, SIG_IGN);

        if (kind == HostKind::subreaper)
            prctl (PR_SET_CHILD_SUBREAPER, 1);

        signal (SIGHUP, SIG_IGN);
        signal (SIGTERM, [] (int)
                { hostTerminated = 1; });
        sigset_t blocked;
        sigemptyset (&blocked);
        sigaddset (&blocked, SIGUSR1);
        pthread_sigmask (SIG_BLOCK, &blocked, nullptr);

        open ("/dev/zero", O_RDONLY);
        open ("/dev/zero", O_RDONLY | O_CLOEXEC);
        const auto listener = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        listen (listener, 1);

        const auto own = kind == HostKind::ignoresChildSignal ? -1 : fork();

        if (own == 0)
            _exit (7);

        const auto ok = start();

        if (write (report[1], ok ? "y" : "n", 1) != 1)
            return 12;

        char ignored;
        juce::ignoreUnused (read (command[0], &ignored, 1));

        int status = 0;

        if (own > 0 && (waitpid (own, &status, 0) != own || ! WIFEXITED (status) || WEXITSTATUS (status) != 7))
            return 10;

        return hostTerminated != 0 ? 11 : 0;
    }

    int report[2] { -1, -1 }, command[2] { -1, -1 };
};

// Whether a process has ended and been reaped (10 s at most): a zombie still answers kill.
bool reaped (pid_t process)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (2))
        if (kill (process, 0) != 0 && errno == ESRCH)
            return true;

    return false;
}

juce::String realPath (const char* path)
{
    char resolved[PATH_MAX];
    return realpath (path, resolved) != nullptr ? juce::String (resolved) : juce::String();
}

TEST (BrowserLaunch, StartsTheBrowserAsANewProgramWithNothingOfTheHost)
{
    const std::pair<HostKind, const char*> kinds[] = { { HostKind::ordinary, "ordinary host" },
                                                       { HostKind::ignoresChildSignal, "host ignoring SIGCHLD" },
                                                       { HostKind::subreaper, "subreaper host" } };

    for (const auto& [kind, name] : kinds)
    {
        SCOPED_TRACE (name);
        const StandIns browsers;
        browsers.add ("xdg-open", true);
        const auto marker = browsers.folder.getChildFile ("ran");
        const auto touch = "touch " + marker.getFullPathName();
        const auto hostile = "https://orvo-audio.example/download/$(" + touch + ")`" + touch + "`\";" + touch + ";\"' x\\ y||" + touch;

        const auto openPage = [&]
        {
            setenv ("PATH", (browsers.folder.getFullPathName() + ":" + juce::String (std::getenv ("PATH"))).toRawUTF8(), 1);
            setenv ("ORVO_STAND_IN_DIR", browsers.folder.getFullPathName().toRawUTF8(), 1);
            return ui::openInBrowser (hostile);
        };
        Host host (kind, openPage);

        // Back while the browser still runs.
        ASSERT_TRUE (host.started());
        auto record = browsers.recordOf ("xdg-open");
        ASSERT_TRUE (record.has_value());
        auto& values = record->values;

        EXPECT_EQ (record->arguments, juce::StringArray (hostile));
        EXPECT_EQ (values["exe"], realPath (ORVO_STAND_IN_BROWSER));
        EXPECT_EQ (values["ppid"], juce::String (host.pid));
        EXPECT_EQ (values["sid"], values["pid"]);

        juce::StringArray descriptors;

        for (const auto& [key, value] : values)
            if (key.startsWith ("fd"))
                descriptors.add (key.substring (2) + " " + value);

        EXPECT_EQ (descriptors, juce::StringArray ({ "0 /dev/null", "1 /dev/null", "2 /dev/null" }));
        // Except the C library's own signals below SIGRTMIN, which its spawn leaves ignored.
        juce::uint64 reserved = 0;

        for (auto signal = 32; signal < SIGRTMIN; ++signal)
            reserved |= juce::uint64 (1) << (signal - 1);

        EXPECT_EQ (values["SigIgn"].getHexValue64() & (juce::int64) ~reserved, 0) << values["SigIgn"];
        EXPECT_EQ (values["SigBlk"].getHexValue64(), 0) << values["SigBlk"];

        // Its own process group: the host is not in it and keeps no handler in it.
        const auto browser = values["pid"].getIntValue();
        EXPECT_EQ (kill (-browser, SIGTERM), 0);
        EXPECT_TRUE (reaped (browser));

        EXPECT_EQ (host.finish(), 0);
        EXPECT_FALSE (marker.exists());
    }
}

TEST (BrowserLaunch, TriesTheNextProgramOnlyWhenOneCannotStart)
{
    const StandIns browsers;
    const auto failing = browsers.add ("failing", false, true);
    const auto neverReached = browsers.add ("never-reached");
    const auto unrunnable = browsers.addUnrunnable ("not-a-program", "not a program\n");
    const auto noInterpreter = browsers.addUnrunnable ("no-interpreter", "#!/nowhere/sh\n");
    const juce::String address ("https://orvo-audio.example/apps/scale-vantor#troubleshooting");

    const auto start = [&]
    {
        setenv ("ORVO_STAND_IN_DIR", browsers.folder.getFullPathName().toRawUTF8(), 1);
        return ui::startFirstAvailable ({ "not-installed", "/nowhere/browser", unrunnable, noInterpreter, failing, neverReached }, address);
    };
    Host host (HostKind::ordinary, start);

    ASSERT_TRUE (host.started());
    const auto record = browsers.recordOf ("failing");
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->arguments, juce::StringArray (address));

    // It fails on its own; nothing else is started for it.
    EXPECT_TRUE (reaped (record->values.at ("pid").getIntValue()));
    EXPECT_EQ (host.finish(), 0);
    EXPECT_FALSE (browsers.wasStarted ("never-reached"));

    const auto startNone = [&]
    { return ui::startFirstAvailable ({ "not-installed", "/nowhere/browser", unrunnable, noInterpreter }, address); };
    Host none (HostKind::ordinary, startNone);

    EXPECT_FALSE (none.started());
    EXPECT_EQ (none.finish(), 0);
}
} // namespace
#endif
