#include "tests/services/FakeResolver.h"

#if JUCE_LINUX
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{
struct Resolver
{
    std::mutex mutex;
    std::condition_variable released;
    int round = 0; // bumped by giveUp
    int stalled = 0;
    juce::StringArray asked;
};

// Never destroyed: a stalled lookup's thread may still wait in it while the program exits.
Resolver& resolver()
{
    static auto* const instance = new Resolver();
    return *instance;
}

using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);

int systemLookup (const char* name, const char* service, const addrinfo* hints, addrinfo** result)
{
    static const auto real = reinterpret_cast<Lookup> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return real (name, service, hints, result);
}
} // namespace

// Found before the C library's by every library of the program, libcurl's resolver among them.
extern "C" __attribute__ ((visibility ("default"))) int getaddrinfo (const char* name, const char* service, const addrinfo* hints, addrinfo** result) noexcept
{
    const juce::String host (juce::CharPointer_UTF8 (name != nullptr ? name : ""));

    if (! host.endsWithIgnoreCase (".test"))
        return systemLookup (name, service, hints, result);

    auto& r = resolver();
    std::unique_lock<std::mutex> lock (r.mutex);
    r.asked.add (host);

    if (host.containsIgnoreCase ("stalled"))
    {
        const auto round = r.round;
        ++r.stalled;
        // A bound only for a test that forgets to give up.
        r.released.wait_for (lock, std::chrono::seconds (60), [&]
                             { return r.round != round; });
        --r.stalled;
        return EAI_AGAIN;
    }

    lock.unlock();
    static const std::map<juce::String, const char*> known { { "orvo.test", "127.0.0.1" },
                                                             { "proxy.test", "127.0.0.1" },
                                                             { "xn--rvo-rna.test", "127.0.0.1" },
                                                             { "v6.test", "::1" } };
    const auto entry = known.find (host.toLowerCase());

    if (entry == known.end())
        return EAI_NONAME;

    addrinfo numeric {};

    if (hints != nullptr)
        numeric = *hints;

    numeric.ai_flags |= AI_NUMERICHOST;
    return systemLookup (entry->second, service, &numeric, result);
}

namespace fakeResolver
{
juce::StringArray takeAsked()
{
    auto& r = resolver();
    const std::lock_guard<std::mutex> lock (r.mutex);
    auto asked = r.asked;
    r.asked.clear();
    return asked;
}

int numStalled()
{
    auto& r = resolver();
    const std::lock_guard<std::mutex> lock (r.mutex);
    return r.stalled;
}

void giveUp()
{
    auto& r = resolver();
    {
        const std::lock_guard<std::mutex> lock (r.mutex);
        ++r.round;
    }
    r.released.notify_all();
}
} // namespace fakeResolver
#endif
