/*
 * Checks a JSON feed for a newer release and tells the user. checkForUpdates asks the UpdateChecks
 * singleton to start a CheckThread, which fetches the feed through a request from the desktop
 * services, parses it with parseUpdateFeed and passes the result to deliver. deliver posts it to
 * the message thread, where showUpdateResult picks one of three message boxes. Shutting the
 * singleton down sets closing and bumps checksGeneration under the lock, cancels every request and
 * waits for each thread, so a result already posted but not yet run is dropped. The feed's nesting
 * depth is checked before juce::JSON::parse sees it, and a page address from the feed is used only
 * when it passes isAcceptablePage.
 */
#include "editor/UpdateCheck.h"

#include "editor/DesktopServices.h"
#include "ui/MakerSite.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Bumped when the checks shut down, so that a result posted before then is never shown.
std::atomic<int> checksGeneration { 0 };

// Walks the text as juce::JSON::parse does, without recursion, and says whether that parser would
// stay within maxDepth. Where the two could part ways (a sign before no digit, an empty or
// NUL-bearing name) the text is refused: it could only be a failed document anyway.
bool parsesWithinDepth (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    std::vector<char> open; // '{' or '[' per level
    // One more than maxDepth, since a container is pushed before the depth is compared.
    open.reserve ((size_t) maxDepth + 1);

    const auto skipSpace = [&p]
    { p = p.findEndOfWhitespace(); };

    // The parser's string: any character escaped by a backslash, \u with four hex digits, no NUL.
    const auto readString = [&p] (juce::juce_wchar quote, bool& empty)
    {
        // Cleared by the first character kept, which lets the caller refuse an empty name.
        empty = true;

        for (;;)
        {
            auto c = p.getAndAdvance();

            if (c == quote)
                return true;

            if (c == '\\')
            {
                c = p.getAndAdvance();

                if (c == 'u')
                {
                    c = 0;

                    for (int i = 0; i < 4; ++i)
                    {
                        // A non-hex character, including the end of the text, refuses the string.
                        const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

                        if (digit < 0)
                            return false;

                        c = (c << 4) + (juce::juce_wchar) digit;
                    }
                }
            }

            // Also ends an unterminated string, since getAndAdvance yields 0 at the end of the
            // text.
            if (c == 0)
                return false;

            empty = false;
        }
    };

    const auto readNumber = [&p]
    {
        if (*p == '-')
            ++p;

        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        auto end = p;

        // The integer part is skipped by hand; only a fraction or exponent is left to
        // readDoubleValue, which advances p past it. Example: for -12.5e3 the '-' is skipped, end
        // stops at '.', and readDoubleValue reads 12.5e3.
        while (juce::CharacterFunctions::isDigit (*end))
            ++end;

        if (*end == '.' || *end == 'e' || *end == 'E')
            juce::CharacterFunctions::readDoubleValue (p);
        else
            p = end;

        return true;
    };

    const auto readWord = [&p] (const char* word)
    {
        // Example: "tru" fails on the 0 at the end of the text, and "nul" fails the same way.
        for (; *word != 0; ++word)
            if (p.getAndAdvance() != (juce::juce_wchar) *word)
                return false;

        return true;
    };

    // Reads one value; a container only opens its level.
    const auto readValue = [&]() -> bool
    {
        skipSpace();
        // At the end of the text c is 0, so the "null" check below fails and a missing value is
        // refused.
        const auto c = *p;

        if (c == '{' || c == '[')
        {
            ++p;
            open.push_back ((char) c);
            // Example: with maxDepth 2, "[[[" fails when the third '[' makes the size 3.
            return (int) open.size() <= maxDepth;
        }

        if (c == '"' || c == '\'')
        {
            ++p;
            bool empty;
            // Either quote opens a string, which must close with the same quote.
            return readString (c, empty);
        }

        if (c == '-' || juce::CharacterFunctions::isDigit (c))
            return readNumber();

        return readWord (c == 't' ? "true" : c == 'f' ? "false"
                                                      : "null");
    };

    skipSpace();

    if (*p != '{' && *p != '[')
        return true; // the parser gives up at once

    if (! readValue())
        return false;

    // True right after a container opens, when no comma is expected before its first member or its
    // close.
    bool justOpened = true;

    // Example: {"a":[1]} pushes '{', reads "a" and ':', pushes '[' with justOpened true, reads 1,
    // pops on ']', pops on '}', and ends with an empty stack.
    while (! open.empty())
    {
        skipSpace();
        const auto inObject = open.back() == '{';

        // After a member, only a comma, this container's close or the end of the text may follow;
        // the end is refused further down.
        if (! justOpened && ! p.isEmpty() && *p != ',' && *p != (inObject ? '}' : ']'))
            return false;

        if (! justOpened && *p == ',')
            ++p;

        skipSpace();

        if (*p == (inObject ? '}' : ']'))
        {
            ++p;
            open.pop_back();
            justOpened = false;
            continue;
        }

        if (p.isEmpty())
            return false;

        if (inObject)
        {
            bool empty;

            // A member name must be a non-empty double-quoted string followed by a colon; a
            // single-quoted name is refused.
            if (p.getAndAdvance() != '"' || ! readString ('"', empty) || empty)
                return false;

            skipSpace();

            if (p.getAndAdvance() != ':')
                return false;
        }

        const auto depth = open.size();

        if (! readValue())
            return false;

        // If readValue opened a container, the stack grew and the next pass starts inside it with
        // no comma expected.
        justOpened = open.size() > depth;
    }

    // Text after the outermost close is not examined.
    return true;
}

// A dotted name of at most 253 characters, each label 1 to 63 letters, digits or hyphens and not
// starting or ending with a hyphen.
bool isHostName (const juce::String& host)
{
    juce::StringArray labels;
    labels.addTokens (host, ".", "");

    if (host.isEmpty() || host.length() > 253)
        return false;

    for (const auto& label : labels)
        if (label.isEmpty() || label.length() > 63 || label.startsWithChar ('-') || label.endsWithChar ('-')
            || ! label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"))
            return false;

    return true;
}

// An absolute https address with a host name and no user information, made of the characters
// RFC 3986 allows less '$' and '\'' (which no download page needs): nothing a program it is handed
// to could read as more than an address.
bool isAcceptablePage (const juce::String& page)
{
    if (! page.startsWith ("https://"))
        return false;

    const auto rest = page.substring (8);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    // With user information the '@' stays in the host part, which isHostName refuses.
    const auto colon = authority.indexOfChar (':');

    if (colon >= 0)
    {
        const auto port = authority.substring (colon + 1);

        // The five-digit cap keeps the value at most 99999 before the 1 to 65535 range check.
        if (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789") || port.getIntValue() < 1 || port.getIntValue() > 65535)
            return false;
    }

    if (! isHostName (colon < 0 ? authority : authority.substring (0, colon)))
        return false;

    static constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!&()*+,;=:@/?";
    const std::string tail (page.toRawUTF8() + 8 + (authorityEnd < 0 ? rest.getNumBytesAsUTF8() : authority.getNumBytesAsUTF8()));
    bool inFragment = false;

    // A byte above 127 is a negative char that allowed does not hold, so any non-ASCII character
    // must be percent-encoded.
    for (size_t i = 0; i < tail.size(); ++i)
    {
        const auto c = tail[i];

        // Only the first '#' starts the fragment; a second '#' is not in allowed and refuses the
        // address.
        if (c == '#' && ! inFragment)
            inFragment = true;
        else if (c == '%')
        {
            // A '%' needs two hex digits after it, so "%4" at the end or "%zz" refuses the
            // address.
            if (i + 2 >= tail.size() || ! std::isxdigit ((unsigned char) tail[i + 1]) || ! std::isxdigit ((unsigned char) tail[i + 2]))
                return false;

            i += 2;
        }
        else if (c == 0 || allowed.find (c) == std::string_view::npos)
            return false;
    }

    return true;
}
} // namespace

juce::String getUpdateFeedUrl()
{
    return ui::getMakerSiteUrl() + "/updates/" + "orvo.json";
}

juce::String getDownloadPageUrl (const juce::String& slug)
{
    return ui::getMakerSiteUrl() + "/apps/" + slug;
}

juce::String getTroubleshootingUrl (const juce::String& slug)
{
    return getDownloadPageUrl (slug) + "#troubleshooting";
}

UpdateInfo parseUpdateFeed (const juce::String& text, const juce::String& slug)
{
    // The raw text is checked first, so juce::JSON::parse never sees nesting beyond
    // maxUpdateDocumentDepth.
    if (! parsesWithinDepth (text, maxUpdateDocumentDepth))
        return {};

    const auto root = juce::JSON::parse (text);

    if (! root.isObject())
        return {};

    // The feed is an object keyed by slug, each entry holding "version" and optionally "page".
    const auto entry = root.getProperty (juce::Identifier (slug.isEmpty() ? juce::String ("-") : slug), {});

    if (! entry.isObject())
        return {};

    UpdateInfo info;
    info.version = entry.getProperty ("version", {}).toString();

    // A version must start with a digit; otherwise the whole result is empty, which
    // showUpdateResult reports as an unreachable service.
    if (info.version.isEmpty() || ! juce::CharacterFunctions::isDigit (info.version[0]))
        return {};

    info.page = entry.getProperty ("page", {}).toString();

    // An absent or unusable page falls back to the product's own download page instead of failing
    // the check.
    if (! isAcceptablePage (info.page))
        info.page = getDownloadPageUrl (slug);

    return info;
}

juce::Array<int> parseVersion (const juce::String& text)
{
    juce::StringArray parts;
    // Example: "1.10.2" gives {1, 10, 2}; a part "3beta" gives 3 and "x" gives 0, as strtol stops
    // at the first non-digit.
    parts.addTokens (text, ".", "");

    juce::Array<int> numbers;

    for (const auto& part : parts)
    {
        // atoi's reading, without its undefined result beyond int's range.
        const auto value = std::strtol (part.toRawUTF8(), nullptr, 10);
        numbers.add ((int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value));
    }

    return numbers;
}

bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto a = parseVersion (latest);
    const auto b = parseVersion (current);

    // Missing parts count as 0, so "1.2" equals "1.2.0", and "1.10" is newer than "1.9" because 10
    // > 9.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = a[i]; // Array's operator[] gives 0 beyond the end
        const auto y = b[i];

        if (x != y)
            return x > y;
    }

    // Equal versions are not newer, so the up-to-date box shows.
    return false;
}

void showUpdateResult (const UpdateCheckResult& result)
{
    const auto& services = getDesktopServices();

    // Any failed fetch or parse reaches here, since each gives an empty UpdateInfo.
    if (result.info.version.isEmpty())
    {
        services.showMessageBox (makeOkCancelOptions (juce::MessageBoxIconType::WarningIcon,
                                                      "Check for Updates",
                                                      "Couldn't reach the update service. Open the download page instead?",
                                                      "Open",
                                                      "Close"),
                                 [slug = result.slug] (int button)
                                 { openDownloadPage (slug, button); });
    }
    else if (isNewerVersion (result.info.version, result.currentVersion))
    {
        services.showMessageBox (makeOkCancelOptions (juce::MessageBoxIconType::InfoIcon,
                                                      "Update Available",
                                                      result.productName + " " + result.info.version + " is available (you have " + result.currentVersion + ").",
                                                      "Get It",
                                                      "Later"),
                                 [page = result.info.page] (int button)
                                 { openUpdatePage (page, button); });
    }
    else
    {
        // Also reached when the installed version is newer than the feed's.
        services.showMessageBox (makeOkOptions (juce::MessageBoxIconType::InfoIcon,
                                                "Check for Updates",
                                                "You're up to date. " + result.productName + " " + result.currentVersion + "."),
                                 nullptr);
    }
}

void openUpdatePage (const juce::String& page, int result)
{
    if (result == 1)
        getDesktopServices().openInBrowser (page);
}

void openDownloadPage (const juce::String& slug, int result)
{
    if (result == 1)
        getDesktopServices().openInBrowser (getDownloadPageUrl (slug));
}

void checkForUpdates (const juce::String& slug, const juce::String& name, const juce::String& currentVersion)
{
    // Each call starts another thread; a check still running is not cancelled.
    UpdateChecks::getInstance()->start (juce::URL (getUpdateFeedUrl()), slug, name, currentVersion);
}

//==============================================================================
class UpdateChecks::CheckThread : public juce::Thread
{
public:
    CheckThread (UpdateChecks& ownerIn, std::unique_ptr<UpdateFeedRequest> requestIn, const juce::URL& feedIn, UpdateCheckResult resultIn) :
        juce::Thread ("Update check", checkThreadStackBytes),
        owner (ownerIn),
        request (std::move (requestIn)),
        feed (feedIn),
        result (std::move (resultIn))
    {
    }

    // Waits for the thread, which a cancelled request lets go at once.
    ~CheckThread() override
    {
        // After the singleton's destructor has cancelled it, this is skipped; otherwise cancelling
        // here lets fetch give up, so stopThread(-1), which waits without limit, returns.
        if (! threadShouldExit())
            cancel();

        stopThread (-1);
    }

    void run() override
    {
        // A cancelled or failed fetch gives empty text, which parses to an empty UpdateInfo.
        result.info = parseUpdateFeed (request->fetch (feed), result.slug);

        // A cancelled thread delivers nothing; deliver also drops results once closing is set.
        if (! threadShouldExit())
            owner.deliver (result);
    }

    // Any thread: ends the request.
    void cancel()
    {
        // Signalled before the request is cancelled, so run sees threadShouldExit when fetch
        // returns early.
        signalThreadShouldExit();
        request->cancel();
    }

private:
    UpdateChecks& owner;
    const std::unique_ptr<UpdateFeedRequest> request;
    const juce::URL feed;
    UpdateCheckResult result; // check thread only once started
};

JUCE_IMPLEMENT_SINGLETON (UpdateChecks)

UpdateChecks::UpdateChecks() = default;

UpdateChecks::~UpdateChecks()
{
    {
        // closing and the generation change under the same lock that deliver takes. A deliver
        // either comes first and posts with the old generation, or comes after and posts nothing.
        const juce::ScopedLock sl (lock);
        closing = true;
        ++checksGeneration;
    }

    for (auto* thread : threads)
        thread->cancel();

    threads.clear(); // each thread's destructor waits for it
    // Lets getInstance build a fresh instance if a check is asked for again.
    clearSingletonInstance();
}

void UpdateChecks::start (const juce::URL& feed, const juce::String& slug, const juce::String& name, const juce::String& currentVersion)
{
    // Finished threads are dropped first, walking backwards so a removal does not skip the next
    // index.
    for (int i = threads.size(); --i >= 0;)
        if (! threads.getUnchecked (i)->isThreadRunning())
            threads.remove (i);

    const auto& makeRequest = getDesktopServices().createUpdateFeedRequest;

    // Without a request factory, or with a null request, there is no check and no message box.
    if (makeRequest == nullptr)
        return;

    auto request = makeRequest();

    if (request == nullptr)
        return;

    auto* thread = threads.add (std::make_unique<CheckThread> (*this, std::move (request), feed, UpdateCheckResult { {}, slug, name, currentVersion }));

    // A thread that fails to start is destroyed at once and the user sees nothing.
    if (! thread->startThread())
        threads.removeObject (thread);
}

int UpdateChecks::getNumRunning() const
{
    int count = 0;

    // A finished thread not yet pruned by start is not counted.
    for (auto* thread : threads)
        if (thread->isThreadRunning())
            ++count;

    return count;
}

void UpdateChecks::deliver (const UpdateCheckResult& result)
{
    // Runs on the check thread; the lock orders it against the destructor setting closing.
    const juce::ScopedLock sl (lock);

    if (closing)
        return;

    // The generation is captured when posting and compared again on the message thread, so a
    // shutdown between post and run drops the box.
    juce::MessageManager::callAsync ([result, generation = checksGeneration.load()]
                                     {
        if (generation == checksGeneration.load())
            showUpdateResult (result); });
}
