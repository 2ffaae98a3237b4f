// A stand-in for a web browser. It records how it was started into the folder named by
// ORVO_STAND_IN_DIR: <name>.state (its process, session, program image, descriptors and signal
// state, one "key value" line each) and then <name>.args (its arguments, NUL after each), <name>
// being the name it was started by. With <name>.hold in the folder it then waits for a signal
// (30 s at most); with <name>.fail it exits with status 3.

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string linkTarget (const std::string& path)
{
    char target[PATH_MAX];
    const auto length = readlink (path.c_str(), target, sizeof (target) - 1);
    return length < 0 ? std::string ("?") : std::string (target, (size_t) length);
}

bool exists (const std::string& path)
{
    return access (path.c_str(), F_OK) == 0;
}

void writeAtomically (const std::string& path, const std::string& text)
{
    {
        std::ofstream out (path + ".part", std::ios::binary);
        out << text;
    }

    std::rename ((path + ".part").c_str(), path.c_str());
}
} // namespace

int main (int argc, char** argv)
{
    const auto* const folder = std::getenv ("ORVO_STAND_IN_DIR");

    if (folder == nullptr || argc < 1)
        return 2;

    const std::string program (argv[0]);
    const auto base = std::string (folder) + "/" + program.substr (program.find_last_of ('/') + 1);

    std::ostringstream state;
    state << "pid " << getpid() << "\nppid " << getppid() << "\nsid " << getsid (0) << "\nexe " << linkTarget ("/proc/self/exe") << "\n";

    if (auto* const descriptors = opendir ("/proc/self/fd"))
    {
        while (const auto* const entry = readdir (descriptors))
            if (entry->d_name[0] != '.' && std::atoi (entry->d_name) != dirfd (descriptors))
                state << "fd" << entry->d_name << " " << linkTarget (std::string ("/proc/self/fd/") + entry->d_name) << "\n";

        closedir (descriptors);
    }

    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigIgn:", 0) == 0 || line.rfind ("SigBlk:", 0) == 0)
            state << line.substr (0, 6) << " " << line.substr (line.find_first_not_of (" \t", 7)) << "\n";

    std::string arguments;

    for (int i = 1; i < argc; ++i)
        arguments.append (argv[i]).push_back ('\0');

    writeAtomically (base + ".state", state.str());
    writeAtomically (base + ".args", arguments);

    if (exists (base + ".hold"))
    {
        alarm (30);

        for (;;)
            pause();
    }

    return exists (base + ".fail") ? 3 : 0;
}
