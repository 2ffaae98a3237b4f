#pragma once

#include <juce_core/juce_core.h>

// One GET of the update document. fetch runs on the check's own thread; cancel may come from any
// thread and makes a fetch in progress (or a later one) give up with empty text.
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
inline constexpr int updateRequestTimeoutMs = 10000;

// The network: HTTP(S) through the framework's web stream, at most the time-out to connect and to
// finish, a 2xx answer only.
class WebUpdateFeedRequest : public UpdateFeedRequest
{
public:
    explicit WebUpdateFeedRequest (int timeoutMs = updateRequestTimeoutMs) :
        timeout (timeoutMs) {}

    juce::String fetch (const juce::URL& address) override;
    void cancel() override;

private:
    const int timeout;
    juce::CriticalSection lock;
    juce::WebInputStream* stream = nullptr; // guarded by lock; set while fetch connects and reads
    bool cancelled = false; // guarded by lock
};
