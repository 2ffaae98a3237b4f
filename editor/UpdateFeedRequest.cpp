/*
 * Fetches the update document over HTTP on the calling thread, publishing the live stream under
 * the lock so that cancel from another thread can interrupt it. The body is read in 4 KB pieces
 * and stopped by cancellation, the size cap or the overall deadline. It is returned only when
 * complete and valid UTF-8.
 */
#include "editor/UpdateFeedRequest.h"

juce::String WebUpdateFeedRequest::fetch (const juce::URL& address)
{
    juce::WebInputStream web (address, false);
    web.withConnectionTimeout (timeout);

    {
        const juce::ScopedLock sl (lock);

        // A cancel that came before the stream was published still stops this fetch.
        if (cancelled)
            return {};

        stream = &web;
    }

    const auto forget = [this]
    {
        const juce::ScopedLock sl (lock);
        stream = nullptr;
    };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeout;
    juce::MemoryOutputStream body;
    auto ok = web.connect (nullptr) && ! web.isError() && web.getStatusCode() / 100 == 2;

    while (ok && ! web.isExhausted())
    {
        char buffer[4096];
        const auto got = web.read (buffer, (int) sizeof (buffer));

        if (got < 0 || (got == 0 && ! web.isExhausted()))
            ok = false;
        else
            body.write (buffer, (size_t) got);

        // The framework's time-out covers connecting and a stalled transfer; this one a trickle.
        if (body.getDataSize() > (size_t) maxUpdateDocumentBytes || juce::Time::getMillisecondCounter() > deadline)
            ok = false;

        const juce::ScopedLock sl (lock);
        ok = ok && ! cancelled;
    }

    // Cleared before web goes out of scope, so cancel never reaches a destroyed stream.
    forget();

    if (! ok || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (body.getData()), (int) body.getDataSize()))
        return {};

    return body.toUTF8();
}

void WebUpdateFeedRequest::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}
