#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// One GET of the update document. fetch runs on the check's own thread; cancel may come from any
// thread and makes a fetch in progress (or a later one) give up with empty text at once.
class UpdateFeedRequest
{
public:
    virtual ~UpdateFeedRequest() = default;

    // The document's text; empty when the request fails, times out, is cancelled or the answer
    // is larger than maxUpdateDocumentBytes.
    virtual juce::String fetch (const juce::URL& address) = 0;
    virtual void cancel() = 0;
};

inline constexpr int maxUpdateDocumentBytes = 64 * 1024;

// One deadline for the whole request: name lookup, connecting, TLS, redirects and the download.
inline constexpr int updateRequestTimeoutMs = 10000;
inline constexpr int maxUpdateRedirects = 5;

// A host name's lookup that never ties up the thread waiting for it: one that never answers is
// abandoned where it runs, outside this module's code.
class NameLookup
{
public:
    virtual ~NameLookup() = default;

    // Any thread, never blocks: nothing while the lookup runs, then the numeric addresses (none
    // when the name is unknown).
    virtual std::optional<juce::StringArray> poll() = 0;
};

using NameLookupStart = std::function<std::unique_ptr<NameLookup> (const juce::String& host)>;

// The system's resolver, run on the C library's own threads.
std::unique_ptr<NameLookup> startSystemNameLookup (const juce::String& host);

// The network, under the one deadline. Through the proxy that the environment names (https_proxy,
// ALL_PROXY and the others curl reads, less no_proxy's hosts), which then resolves the site's name;
// every name this machine looks up goes through lookup. Redirects are followed only to https addresses, at most
// maxUpdateRedirects of them; a 200 answer only, without NUL bytes.
class WebUpdateFeedRequest : public UpdateFeedRequest
{
public:
    // authorities: certificate authorities (PEM) to trust in place of the system's; tests only.
    explicit WebUpdateFeedRequest (int timeoutMs = updateRequestTimeoutMs, NameLookupStart lookup = startSystemNameLookup, juce::File authorities = {});
    ~WebUpdateFeedRequest() override;

    juce::String fetch (const juce::URL& address) override;
    void cancel() override;

private:
    class Transfer;

    const int timeout;
    const NameLookupStart startLookup;
    const juce::File trustedAuthorities;
    std::atomic<bool> cancelled { false }; // written by cancel, read by fetch
    juce::WaitableEvent wake { true }; // signalled by cancel
    juce::CriticalSection lock;
    Transfer* transfer = nullptr; // guarded by lock; set while fetch transfers

    JUCE_DECLARE_NON_COPYABLE (WebUpdateFeedRequest)
};
