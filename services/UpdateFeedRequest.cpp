#include "services/UpdateFeedRequest.h"

#include <cstring>
#include <optional>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <curl/curl.h>
#include <dlfcn.h>
#include <netdb.h>
#include <string>
#endif

namespace
{
juce::uint32 now()
{
    return juce::Time::getMillisecondCounter();
}

int remainingMs (juce::uint32 deadline)
{
    return (int) juce::jmax ((juce::int64) 0, (juce::int64) deadline - (juce::int64) now());
}

// A name the transfer would otherwise look up itself, on threads of its own that nothing bounds.
struct Pin
{
    juce::String host; // for the name lookup: no brackets around an IPv6 address
    juce::String resolveHost; // as the transfer names the host
    int port = 0;
};

// One address of the chain as the transfer will read it, and the way there.
struct Target
{
    juce::String url; // as given to the transfer
    juce::String proxy; // empty: straight to the site
    std::vector<Pin> pins; // the site's name, or the proxy's (and the site's when it resolves here)
};

// What one request of the chain brought back.
struct Answer
{
    bool completed = false; // the server's whole answer arrived in time
    int status = 0;
    juce::String location; // absolute, for a 3xx
};
} // namespace

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The request as getaddrinfo_a holds it. A lookup abandoned before its answer leaves this to the C
// library's thread, which writes into it whenever the answer comes, so it is never freed then.
struct PendingLookup
{
    std::string name;
    addrinfo hints {};
    gaicb request {};
};

class SystemNameLookup final : public NameLookup
{
public:
    explicit SystemNameLookup (const juce::String& host) :
        pending (new PendingLookup())
    {
        pending->name = host.toStdString();
        pending->hints.ai_socktype = SOCK_STREAM;
        pending->request.ar_name = pending->name.c_str();
        pending->request.ar_request = &pending->hints;

        gaicb* list[] = { &pending->request };
        sigevent nobodyToTell {};
        nobodyToTell.sigev_notify = SIGEV_NONE;
        started = getaddrinfo_a (GAI_NOWAIT, list, 1, &nobodyToTell) == 0;
    }

    ~SystemNameLookup() override
    {
        if (started && gai_cancel (&pending->request) == EAI_NOTCANCELED)
            return; // still running in the C library, which owns it from here

        if (pending->request.ar_result != nullptr)
            freeaddrinfo (pending->request.ar_result);

        delete pending;
    }

    std::optional<juce::StringArray> poll() override
    {
        if (! started)
            return juce::StringArray();

        const auto error = gai_error (&pending->request);

        if (error == EAI_INPROGRESS)
            return std::nullopt;

        juce::StringArray addresses;

        for (auto* a = error == 0 ? pending->request.ar_result : nullptr; a != nullptr; a = a->ai_next)
        {
            char text[NI_MAXHOST];

            if (getnameinfo (a->ai_addr, a->ai_addrlen, text, sizeof (text), nullptr, 0, NI_NUMERICHOST) == 0)
                addresses.addIfNotAlreadyThere (a->ai_family == AF_INET6 ? "[" + juce::String (text) + "]" : juce::String (text));
        }

        return addresses;
    }

private:
    PendingLookup* const pending;
    bool started = false;
};

// libcurl stays loaded once used: a proxy's name lookup may still run on curl's own thread after
// the module that asked for it is unloaded.
void prepareCurl()
{
    static const bool ready = []
    {
        curl_global_init (CURL_GLOBAL_DEFAULT);
        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &info) != 0 && info.dli_fname != nullptr)
            dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);

        return true;
    }();

    juce::ignoreUnused (ready);
}

juce::String environmentVariable (const char* name)
{
    const auto* const value = std::getenv (name);
    return juce::String (value != nullptr ? value : "").trim();
}

// The proxy that the environment names for an address, as curl reads these variables; decided
// here and handed to curl, so that the names looked up here are the ones curl connects to. A host
// that no_proxy lists (itself, a domain it is in, or "*" for all) goes straight.
juce::String proxyFromEnvironment (const juce::String& scheme, const juce::String& host)
{
    // curl reads no HTTP_PROXY: a web server's programs may find one set by the client.
    const auto names = scheme == "http" ? juce::StringArray { "http_proxy", "all_proxy", "ALL_PROXY" }
                                        : juce::StringArray { "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };
    juce::String proxy;

    for (const auto& name : names)
        if (proxy.isEmpty())
            proxy = environmentVariable (name.toRawUTF8());

    auto exceptions = environmentVariable ("no_proxy");

    if (exceptions.isEmpty())
        exceptions = environmentVariable ("NO_PROXY");

    for (auto entry : juce::StringArray::fromTokens (exceptions, ", ", ""))
    {
        if (entry.startsWithChar ('.'))
            entry = entry.substring (1);

        if (entry == "*" || (entry.isNotEmpty() && (host.equalsIgnoreCase (entry) || host.endsWithIgnoreCase ("." + entry))))
            return {};
    }

    return proxy;
}

// An address as curl reads it.
class CurlAddress
{
public:
    CurlAddress (const juce::String& address, unsigned int flags) :
        parsed (curl_url(), curl_url_cleanup)
    {
        valid = parsed != nullptr && curl_url_set (parsed.get(), CURLUPART_URL, address.toRawUTF8(), flags) == CURLUE_OK;
    }

    // Nothing when the address has no such part.
    std::optional<juce::String> part (CURLUPart which, unsigned int flags = 0) const
    {
        char* text = nullptr;

        if (! valid || curl_url_get (parsed.get(), which, &text, flags) != CURLUE_OK)
            return std::nullopt;

        const auto result = juce::String::fromUTF8 (text);
        curl_free (text);
        return result;
    }

private:
    const std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> parsed;
    bool valid = false;
};

juce::String withoutBrackets (const juce::String& host)
{
    return host.startsWithChar ('[') ? host.substring (1, host.length() - 1) : host;
}

// The names a request through this proxy looks up here: the proxy's, at curl's default proxy
// port unless it names one, and the site's when the proxy is handed an address. Nothing for a
// proxy curl would refuse.
std::optional<std::vector<Pin>> pinsThrough (const juce::String& proxy, const Pin& site)
{
    const CurlAddress address (proxy, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME);
    const auto scheme = address.part (CURLUPART_SCHEME).value_or ("").toLowerCase();
    const auto host = address.part (CURLUPART_HOST).value_or ("");
    const auto port = address.part (CURLUPART_PORT);

    if (host.isEmpty() || ! juce::StringArray { "http", "https", "socks4", "socks4a", "socks5", "socks5h" }.contains (scheme))
        return std::nullopt;

    std::vector<Pin> pins { { withoutBrackets (host), host, port ? port->getIntValue() : (scheme == "https" ? 443 : 1080) } };

    if (scheme == "socks4" || scheme == "socks5")
        pins.push_back (site);

    return pins;
}

// The address as curl itself reads it, so that the names looked up here are the ones curl
// connects to. Nothing for an address curl refuses, or one with user information (a name,
// password or login options before an '@'), which would otherwise be sent to the server.
std::optional<Target> readAddress (const juce::String& text)
{
    prepareCurl();
    const CurlAddress address (text, 0);

    if (address.part (CURLUPART_USER) || address.part (CURLUPART_PASSWORD) || address.part (CURLUPART_OPTIONS))
        return std::nullopt;

    const auto url = address.part (CURLUPART_URL);
    const auto host = address.part (CURLUPART_HOST);
    const auto port = address.part (CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto scheme = address.part (CURLUPART_SCHEME);

    if (! url || ! host || host->isEmpty() || ! port || ! scheme)
        return std::nullopt;

    Target target;
    target.url = *url;
    const Pin site { withoutBrackets (*host), *host, port->getIntValue() };
    target.proxy = proxyFromEnvironment (*scheme, site.host);

    if (target.proxy.isEmpty())
    {
        target.pins = { site };
        return target;
    }

    const auto pins = pinsThrough (target.proxy, site);

    if (! pins)
        return std::nullopt;

    target.pins = *pins;
    return target;
}

size_t appendToBody (char* data, size_t size, size_t count, void* body)
{
    auto& out = *static_cast<juce::MemoryOutputStream*> (body);

    if (out.getDataSize() + size * count > (size_t) maxUpdateDocumentBytes)
        return 0; // ends the transfer with an error

    out.write (data, size * count);
    return size * count;
}
} // namespace

// One request without redirects, its addresses given, driven by fetch's thread in short waits
// that wake sooner when the request is cancelled.
class WebUpdateFeedRequest::Transfer
{
public:
    Transfer (const Target& target, const juce::StringArray& knownNames, const juce::File& authorities)
    {
        prepareCurl();
        multi = curl_multi_init();
        easy = curl_easy_init();

        if (multi == nullptr || easy == nullptr)
            return;

        for (const auto& name : knownNames)
            if (auto* const longer = curl_slist_append (knownAddresses, name.toRawUTF8()))
                knownAddresses = longer;

        const auto agent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

        ready = knownAddresses != nullptr
                && curl_easy_setopt (easy, CURLOPT_URL, target.url.toRawUTF8()) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_PROXY, target.proxy.toRawUTF8()) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_NOPROXY, "") == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_RESOLVE, knownAddresses) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_USERAGENT, agent.toRawUTF8()) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK
                && (authorities == juce::File() || curl_easy_setopt (easy, CURLOPT_CAINFO, authorities.getFullPathName().toRawUTF8()) == CURLE_OK)
                && curl_multi_add_handle (multi, easy) == CURLM_OK;
    }

    ~Transfer()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);

        curl_slist_free_all (knownAddresses);
    }

    Answer run (juce::uint32 deadline, const std::atomic<bool>& stopRequested)
    {
        Answer answer;

        if (! ready || curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, remainingMs (deadline))) != CURLE_OK)
            return answer;

        for (int running = 1; running > 0;)
        {
            if (stopRequested || remainingMs (deadline) == 0 || curl_multi_perform (multi, &running) != CURLM_OK)
                return answer;

            if (running > 0 && curl_multi_poll (multi, nullptr, 0, juce::jmin (100, remainingMs (deadline)), nullptr) != CURLM_OK)
                return answer;
        }

        int queued = 0;
        const auto* message = curl_multi_info_read (multi, &queued);
        long status = 0;
        char* location = nullptr;

        if (message == nullptr || message->msg != CURLMSG_DONE || message->data.result != CURLE_OK
            || curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
            || curl_easy_getinfo (easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
            return answer;

        answer.completed = true;
        answer.status = (int) status;
        answer.location = juce::String::fromUTF8 (location);
        return answer;
    }

    // Any thread, under the owner's lock while the transfer exists.
    void wake() { curl_multi_wakeup (multi); }

    juce::MemoryOutputStream body;

private:
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* knownAddresses = nullptr;
    bool ready = false;
};

std::unique_ptr<NameLookup> startSystemNameLookup (const juce::String& host)
{
    return std::make_unique<SystemNameLookup> (host);
}
#else
namespace
{
// Here the framework's web stream looks the name up itself.
struct NameAsItIs final : NameLookup
{
    explicit NameAsItIs (const juce::String& hostIn) :
        host (hostIn) {}

    std::optional<juce::StringArray> poll() override { return juce::StringArray (host); }

    const juce::String host;
};
} // namespace

// The authority ends at the first of "/?#" (or a backslash, which some readers take for '/');
// any '@' in it marks user information.
std::optional<Target> readAddress (const juce::String& address)
{
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false);
    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.substring (0, rest.indexOfAnyOf ("/?#\\") < 0 ? rest.length() : rest.indexOfAnyOf ("/?#\\"));
    const juce::URL url (address);

    if ((scheme != "http" && scheme != "https") || authority.containsChar ('@') || url.getDomain().isEmpty())
        return std::nullopt;

    Target target;
    target.url = address;
    target.pins = { { url.getDomain(), url.getDomain(), url.getPort() > 0 ? url.getPort() : (scheme == "https" ? 443 : 80) } };
    return target;
}

class WebUpdateFeedRequest::Transfer
{
public:
    Transfer (const Target& target, const juce::StringArray&, const juce::File&) :
        address (target.url), web (address, false)
    {
    }

    Answer run (juce::uint32 deadline, const std::atomic<bool>& stopRequested)
    {
        Answer answer;
        web.withConnectionTimeout (juce::jmax (1, remainingMs (deadline))).withNumRedirectsToFollow (0);

        if (stopRequested || ! web.connect (nullptr) || web.isError())
            return answer;

        while (! web.isExhausted())
        {
            char buffer[4096];
            const auto got = web.read (buffer, (int) sizeof (buffer));

            if (got < 0 || (got == 0 && ! web.isExhausted()) || stopRequested || remainingMs (deadline) == 0)
                return answer;

            body.write (buffer, (size_t) got);

            if (body.getDataSize() > (size_t) maxUpdateDocumentBytes)
                return answer;
        }

        answer.completed = true;
        answer.status = web.getStatusCode();
        answer.location = web.getResponseHeaders().getValue ("Location", {}).trim();

        if (answer.location.startsWithChar ('/'))
            answer.location = address.getScheme() + "://" + address.getDomain() + (address.getPort() > 0 ? ":" + juce::String (address.getPort()) : juce::String()) + answer.location;

        return answer;
    }

    void wake() { web.cancel(); }

    juce::MemoryOutputStream body;

private:
    const juce::URL address;
    juce::WebInputStream web;
};

std::unique_ptr<NameLookup> startSystemNameLookup (const juce::String& host)
{
    return std::make_unique<NameAsItIs> (host);
}
#endif

WebUpdateFeedRequest::WebUpdateFeedRequest (int timeoutMs, NameLookupStart lookup, juce::File authorities) :
    timeout (timeoutMs),
    startLookup (std::move (lookup)),
    trustedAuthorities (std::move (authorities))
{
}

WebUpdateFeedRequest::~WebUpdateFeedRequest() = default;

juce::String WebUpdateFeedRequest::fetch (const juce::URL& address)
{
    const auto deadline = now() + (juce::uint32) timeout;
    auto url = address.toString (true);

    for (int redirects = 0; ! cancelled; ++redirects)
    {
        const auto target = readAddress (url);

        if (! target)
            return {};

        juce::StringArray knownNames;

        for (const auto& pin : target->pins)
        {
            const auto lookup = startLookup != nullptr ? startLookup (pin.host) : nullptr;
            std::optional<juce::StringArray> addresses;

            while (lookup != nullptr && ! (addresses = lookup->poll()) && ! cancelled && remainingMs (deadline) > 0)
                wake.wait (juce::jlimit (1, 10, remainingMs (deadline)));

            if (! addresses || addresses->isEmpty())
                return {};

            knownNames.add (pin.resolveHost + ":" + juce::String (pin.port) + ":" + addresses->joinIntoString (","));
        }

        Transfer request (*target, knownNames, trustedAuthorities);

        {
            const juce::ScopedLock sl (lock);
            transfer = &request;
        }

        const auto answer = request.run (deadline, cancelled);

        {
            const juce::ScopedLock sl (lock);
            transfer = nullptr;
        }

        if (! answer.completed || cancelled)
            return {};

        if (answer.status == 200)
        {
            const auto* data = static_cast<const char*> (request.body.getData());
            const auto size = request.body.getDataSize();

            // A NUL would end the text early and hide whatever follows it from the parser.
            if (size > (size_t) maxUpdateDocumentBytes || std::memchr (data, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (data, (int) size))
                return {};

            return juce::String::fromUTF8 (data, (int) size);
        }

        // A redirect may not leave https: a plain answer could be anyone's.
        if (answer.status / 100 != 3 || redirects >= maxUpdateRedirects || ! answer.location.startsWithIgnoreCase ("https://"))
            return {};

        url = answer.location;
    }

    return {};
}

void WebUpdateFeedRequest::cancel()
{
    cancelled = true;
    wake.signal();

    const juce::ScopedLock sl (lock);

    if (transfer != nullptr)
        transfer->wake();
}
