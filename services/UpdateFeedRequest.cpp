#include "services/UpdateFeedRequest.h"

#include "services/UpdateCheck.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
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

// libcurl stays loaded once used: a name lookup that the system's resolver has not yet answered
// goes on in curl's own thread after its request, and the module that made it, have gone.
void prepareCurl()
{
    static const bool ready = []
    {
        curl_global_init (CURL_GLOBAL_DEFAULT);
        auto* const anyFunction = reinterpret_cast<void*> (&curl_easy_init);
#if JUCE_WINDOWS
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, static_cast<LPCWSTR> (anyFunction), &module);
#else
        Dl_info info {};

        if (dladdr (anyFunction, &info) != 0 && info.dli_fname != nullptr)
            dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
        return true;
    }();

    juce::ignoreUnused (ready);
}

// An address as libcurl reads it: the one reader of addresses here.
class CurlAddress
{
public:
    explicit CurlAddress (const juce::String& address) :
        parsed (curl_url(), curl_url_cleanup)
    {
        valid = parsed != nullptr && curl_url_set (parsed.get(), CURLUPART_URL, address.toRawUTF8(), 0) == CURLUE_OK;
    }

    bool isValid() const { return valid; }

    // Nothing when the address has no such part.
    std::optional<juce::String> part (CURLUPart which) const
    {
        char* text = nullptr;

        if (! valid || curl_url_get (parsed.get(), which, &text, 0) != CURLUE_OK)
            return std::nullopt;

        const auto result = juce::String::fromUTF8 (text);
        curl_free (text);
        return result;
    }

    // A name, password or login options before an '@', which would be sent to the server.
    bool hasUserInformation() const
    {
        return part (CURLUPART_USER) || part (CURLUPART_PASSWORD) || part (CURLUPART_OPTIONS);
    }

private:
    const std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> parsed;
    bool valid = false;
};

// Letters, digits and inner hyphens in labels of up to 63, at least two of them, the last not a
// number: a name in the DNS, not an address.
bool isDnsHostName (const juce::String& host)
{
    if (host.isEmpty() || host.length() > 253)
        return false;

    const auto labels = juce::StringArray::fromTokens (host, ".", "");

    for (const auto& label : labels)
        if (label.isEmpty() || label.length() > 63 || label.startsWithChar ('-') || label.endsWithChar ('-')
            || ! label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"))
            return false;

    return labels.size() >= 2 && ! labels[labels.size() - 1].containsOnly ("0123456789");
}

// Nothing a program the address is handed to could read as more than an address.
bool hasOnlyAddressCharacters (const std::string_view text)
{
    static constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!&()*+,;=:@/?#";
    bool inFragment = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (c == '%')
        {
            if (i + 2 >= text.size() || juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i + 1]) < 0
                || juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i + 2]) < 0)
                return false;

            i += 2;
        }
        else if (c == '#' && inFragment)
            return false;
        else if (c == 0 || allowed.find (c) == std::string_view::npos)
            return false;

        inFragment = inFragment || c == '#';
    }

    return true;
}

size_t appendToBody (char* data, size_t size, size_t count, void* body)
{
    auto& out = *static_cast<std::string*> (body);

    if (out.size() + size * count > (size_t) maxUpdateDocumentBytes)
        return 0; // ends the transfer with an error

    out.append (data, size * count);
    return size * count;
}

// What one request of the chain brought back.
struct Answer
{
    bool completed = false; // the server's whole answer arrived in time
    int status = 0;
    juce::String location; // absolute, for a 3xx
};
} // namespace

juce::String getUpdateUserAgent()
{
    return productName.removeCharacters (" ") + "/" + productVersion;
}

std::optional<juce::String> readDownloadPageAddress (const juce::String& page)
{
    if (! page.startsWith ("https://") || ! hasOnlyAddressCharacters (page.toRawUTF8()))
        return std::nullopt;

    const CurlAddress address (page);
    const auto port = address.part (CURLUPART_PORT);

    if (! address.isValid() || address.hasUserInformation() || address.part (CURLUPART_SCHEME) != juce::String ("https")
        || ! isDnsHostName (address.part (CURLUPART_HOST).value_or ("")) || (port && port->getIntValue() < 1))
        return std::nullopt;

    return address.part (CURLUPART_URL);
}

// One request without redirects, driven by fetch's thread in short waits that wake sooner when
// the request is cancelled.
class WebUpdateFeedRequest::Transfer
{
public:
    Transfer (const juce::String& url, const juce::File& authorities)
    {
        prepareCurl();
        multi = curl_multi_init();
        easy = curl_easy_init();

        if (multi == nullptr || easy == nullptr)
            return;

        // Quick exit: cleanup leaves a lookup still waiting for the system's resolver to curl's
        // thread instead of waiting for it, so that cancelling and unloading never wait on a name.
        ready = curl_easy_setopt (easy, CURLOPT_URL, url.toRawUTF8()) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_SSL_CIPHER_LIST, updateCipherSuites) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_PROXY_SSL_CIPHER_LIST, updateCipherSuites) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_SSL_EC_CURVES, updateKeyExchangeGroups) == CURLE_OK
                && curl_easy_setopt (easy, CURLOPT_USERAGENT, getUpdateUserAgent().toRawUTF8()) == CURLE_OK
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

    std::string body;

private:
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool ready = false;
};

WebUpdateFeedRequest::WebUpdateFeedRequest (int timeoutMs, juce::File authorities) :
    timeout (timeoutMs),
    trustedAuthorities (std::move (authorities))
{
}

WebUpdateFeedRequest::~WebUpdateFeedRequest() = default;

std::string WebUpdateFeedRequest::fetch (const juce::URL& address)
{
    const auto deadline = now() + (juce::uint32) timeout;
    auto url = address.toString (true);

    for (int redirects = 0; ! cancelled; ++redirects)
    {
        const CurlAddress target (url);
        const auto normalised = target.part (CURLUPART_URL);

        // A redirect may not leave https: a plain answer could be anyone's.
        if (! normalised || target.hasUserInformation() || (redirects > 0 && target.part (CURLUPART_SCHEME) != juce::String ("https")))
            return {};

        Transfer request (*normalised, trustedAuthorities);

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
            return std::move (request.body);

        if (answer.status / 100 != 3 || redirects >= maxUpdateRedirects || answer.location.isEmpty())
            return {};

        url = answer.location;
    }

    return {};
}

void WebUpdateFeedRequest::cancel()
{
    cancelled = true;

    const juce::ScopedLock sl (lock);

    if (transfer != nullptr)
        transfer->wake();
}
