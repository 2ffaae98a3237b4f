#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>
#include <string>

// One GET of the update document. fetch runs on the check's own thread; cancel may come from any
// thread and makes a fetch in progress (or a later one) give up with nothing at once.
class UpdateFeedRequest
{
public:
    virtual ~UpdateFeedRequest() = default;

    // The document's bytes as they arrived; empty when the request fails, times out, is cancelled
    // or the answer is larger than maxUpdateDocumentBytes.
    virtual std::string fetch (const juce::URL& address) = 0;
    virtual void cancel() = 0;
};

inline constexpr int maxUpdateDocumentBytes = 64 * 1024;

// One deadline for the whole request: name lookup, connecting, TLS, redirects and the download.
inline constexpr int updateRequestTimeoutMs = 10000;
inline constexpr int maxUpdateRedirects = 5;

// The key exchanges a check offers: elliptic curves only, so that no server can make it compute
// in a finite-field group of its choosing (TLS 1.2 suites, then TLS 1.3 groups).
inline constexpr const char* updateCipherSuites = "ECDHE+AESGCM:ECDHE+CHACHA20:ECDHE+AES";
inline constexpr const char* updateKeyExchangeGroups = "X25519:P-256:P-384:P-521";

// What a check tells servers it is: the product's name and version as one product token.
juce::String getUpdateUserAgent();

// The address the browser may be given for a download page, as libcurl writes it: an https
// address with a DNS host name, no user information, and none but RFC 3986's characters less '$'
// and '\'' (each '%' starting an escape, one '#' at most). Nothing for any other text.
std::optional<juce::String> readDownloadPageAddress (const juce::String& page);

// The network through libcurl, under the one deadline. Names, proxies (the environment's, as curl
// reads them) and international host names are libcurl's. Redirects are followed only to https
// addresses without user information, at most maxUpdateRedirects of them; a 200 answer only.
class WebUpdateFeedRequest : public UpdateFeedRequest
{
public:
    // authorities: certificate authorities (PEM) to trust in place of the system's; tests only.
    explicit WebUpdateFeedRequest (int timeoutMs = updateRequestTimeoutMs, juce::File authorities = {});
    ~WebUpdateFeedRequest() override;

    std::string fetch (const juce::URL& address) override;
    void cancel() override;

private:
    class Transfer;

    const int timeout;
    const juce::File trustedAuthorities;
    std::atomic<bool> cancelled { false }; // written by cancel, read by fetch
    juce::CriticalSection lock;
    Transfer* transfer = nullptr; // guarded by lock; set while fetch transfers

    JUCE_DECLARE_NON_COPYABLE (WebUpdateFeedRequest)
};
