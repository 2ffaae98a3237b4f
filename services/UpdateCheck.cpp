/*
 * Runs the update check. checkForUpdates hands the feed address to the UpdateChecks singleton,
 * which starts one CheckThread per check. That thread fetches through a request made by the
 * desktop services, reads the product's entry with a streaming reader and posts the result to the
 * message thread, where showUpdateResult picks one of three boxes. On shutdown the singleton marks
 * itself closing and bumps a shared generation under its lock, cancels every request, then waits
 * for each thread.
 */
#include "services/UpdateCheck.h"

#include "services/DesktopServices.h"
#include "services/MakerSite.h"
#include "services/UpdateFeedRequest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Bumped when the checks shut down, so that a result posted before then is never shown.
std::atomic<int> checksGeneration { 0 };

// Reads the document as it streams past, keeping only the slug's "version" and "page", so that
// nothing is built for the rest and nesting deeper than maxDepth stops the parse. Members named
// twice count as their last.
class EntryReader final : public nlohmann::json_sax<nlohmann::json>
{
public:
    EntryReader (std::string slugIn, int maxDepthIn) :
        slug (std::move (slugIn)), maxDepth (maxDepthIn) {}

    // Every non-string scalar is passed as nullptr, so at a tracked field it clears the value
    // instead of keeping an older string.
    bool null() override { return scalar (nullptr); }
    bool boolean (bool) override { return scalar (nullptr); }
    bool number_integer (number_integer_t) override { return scalar (nullptr); }
    bool number_unsigned (number_unsigned_t) override { return scalar (nullptr); }
    bool number_float (number_float_t, const string_t&) override { return scalar (nullptr); }
    bool string (string_t& text) override { return scalar (&text); }
    bool binary (binary_t&) override { return false; }

    bool start_object (std::size_t) override { return open (true); }
    bool start_array (std::size_t) override { return open (false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Each key at depth 1 decides whether the next value is the slug's member; inside the entry
    // only "version" and "page" are tracked, and any other name sends the next value to
    // Field::other.
    bool key (string_t& name) override
    {
        if (depth == 1)
            inSlug = name == slug;
        else if (depth == 2 && inEntry)
            field = name == "version" ? Field::version : name == "page" ? Field::page
                                                                        : Field::other;
        return true;
    }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool found = false; // the slug's member is an object
    std::optional<std::string> version, page; // the last of each that was a string

private:
    enum class Field
    {
        other,
        version,
        page
    };

    // A value at the current depth: text for a string, nullptr for another scalar or a container.
    void take (const string_t* text)
    {
        // Depth is counted before the value's own container opens, so the entry is seen at depth 1
        // and its members at depth 2; a repeated slug member first wipes what the earlier one
        // gave.
        if (depth == 0)
            rootIsObject = false;
        else if (depth == 1 && inSlug)
            found = false, inEntry = false, version.reset(), page.reset();
        else if (depth == 2 && inEntry && field != Field::other)
            (field == Field::version ? version : page) = text != nullptr ? std::optional<std::string> (*text) : std::nullopt;
    }

    // Returning false stops the parse, so a scalar root fails it at once.
    bool scalar (const string_t* text)
    {
        take (text);
        return rootIsObject;
    }

    // take runs first so that a repeated or non-object slug member still resets the entry; only an
    // object then marks it found.
    bool open (bool object)
    {
        take (nullptr);

        if (depth == 1 && inSlug && object)
            found = inEntry = true;

        if (depth == 0 && object)
            rootIsObject = true;

        // With maxDepth 256 the 256th nested bracket is accepted and the 257th aborts; an array
        // root fails here too.
        return rootIsObject && ++depth <= maxDepth;
    }

    bool close()
    {
        // Falling back to depth 1 means the entry object itself just closed, so later depth-2 keys
        // belong to other members.
        if (--depth == 1)
            inEntry = false;

        return true;
    }

    const std::string slug;
    const int maxDepth;
    int depth = 0;
    bool rootIsObject = false, inSlug = false, inEntry = false;
    Field field = Field::other;
};

// A version as the box may show it: a digit first, then printable ASCII, one short line.
bool isAcceptableVersion (const std::string& text)
{
    // Example: "1.4.2" passes; "v1.4" fails on its first character, and a tab or any byte above
    // 0x7e anywhere fails it.
    return ! text.empty() && text.size() <= 32 && std::isdigit ((unsigned char) text.front())
           && std::all_of (text.begin(), text.end(), [] (char c)
                           { return c >= 0x20 && c < 0x7f; });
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

UpdateInfo parseUpdateFeed (const std::string& document, const juce::String& slug)
{
    // An empty slug is read as "-", so it never selects a member with an empty name.
    EntryReader reader ((slug.isEmpty() ? juce::String ("-") : slug).toStdString(), maxUpdateDocumentDepth);

    // Strict: exactly one document, with nothing but white space after it. The parser takes a NUL
    // for the end of its input; JSON has none anywhere.
    if (document.find ('\0') != std::string::npos
        || ! nlohmann::json::sax_parse (document.data(), document.data() + document.size(), &reader, nlohmann::json::input_format_t::json, true)
        || ! reader.found || ! reader.version || ! isAcceptableVersion (*reader.version))
        return {};

    UpdateInfo info;
    info.version = juce::String::fromUTF8 (reader.version->data(), (int) reader.version->size());
    // A NUL would end the text early, hiding what follows it from the address check.
    const auto page = reader.page && reader.page->find ('\0') == std::string::npos
                          ? readDownloadPageAddress (juce::String::fromUTF8 (reader.page->data(), (int) reader.page->size()))
                          : std::nullopt;
    // The slug's download page stands in when "page" is absent, not a string, holds a NUL, or is
    // refused.
    info.page = page.value_or (getDownloadPageUrl (slug));
    return info;
}

UpdateInfo parseUpdateFeed (const juce::String& text, const juce::String& slug)
{
    return parseUpdateFeed (text.toStdString(), slug);
}

juce::Array<int> parseVersion (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", "");

    juce::Array<int> numbers;

    for (const auto& part : parts)
    {
        // atoi's reading, without its undefined result beyond int's range.
        const auto value = std::strtol (part.toRawUTF8(), nullptr, 10);
        // strtol reads leading digits and stops, so "2rc1" gives 2 and a part without digits gives
        // 0; the clamp keeps the cast defined where long is wider than int.
        numbers.add ((int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value));
    }

    return numbers;
}

bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto a = parseVersion (latest);
    const auto b = parseVersion (current);

    // Example: "1.10" against "1.9" finds 10 > 9 at the second part; "1.2" against "1.2.0" never
    // differs and so is not newer.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = a[i]; // Array's operator[] gives 0 beyond the end
        const auto y = b[i];

        if (x != y)
            return x > y;
    }

    return false;
}

void showUpdateResult (const UpdateCheckResult& result)
{
    const auto& services = getDesktopServices();

    // parseUpdateFeed returns an empty version for any document it refuses, so that outcome gets
    // the box offering the download page.
    if (result.info.version.isEmpty())
    {
        // The completions capture copies of slug and page, since the result is gone by the time a
        // button is pressed.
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
        services.showMessageBox (makeOkOptions (juce::MessageBoxIconType::InfoIcon,
                                                "Check for Updates",
                                                "You're up to date. " + result.productName + " " + result.currentVersion + "."),
                                 nullptr);
    }
}

void openUpdatePage (const juce::String& page, int result)
{
    // 1 is the first button; the second, or Escape, gives 0 and opens nothing.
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
        // Skips a second cancel of the request when the owner's destructor has already cancelled
        // this thread.
        if (! threadShouldExit())
            cancel();

        // -1 waits without a time limit, so the request must honour cancel for this to return.
        stopThread (-1);
    }

    void run() override
    {
        // The blocking fetch is what cancel cuts short; its outcome is still parsed, but the exit
        // check below drops it.
        result.info = parseUpdateFeed (request->fetch (feed), result.slug);

        if (! threadShouldExit())
            owner.deliver (result);
    }

    // Any thread: ends the request.
    void cancel()
    {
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
        // Both marks are set under the lock that deliver holds, so a result posted before this
        // carries a stale generation and one posted after sees closing.
        const juce::ScopedLock sl (lock);
        closing = true;
        ++checksGeneration;
    }

    for (auto* thread : threads)
        thread->cancel();

    threads.clear(); // each thread's destructor waits for it
    clearSingletonInstance();
}

void UpdateChecks::start (const juce::URL& feed, const juce::String& slug, const juce::String& name, const juce::String& currentVersion)
{
    // Deletes finished checks, walking backwards so that a removal does not skip the next entry.
    for (int i = threads.size(); --i >= 0;)
        if (! threads.getUnchecked (i)->isThreadRunning())
            threads.remove (i);

    const auto& makeRequest = getDesktopServices().createUpdateFeedRequest;

    // Without a request factory, or when it yields none, no check runs and no box appears.
    if (makeRequest == nullptr)
        return;

    auto request = makeRequest();

    if (request == nullptr)
        return;

    // The result starts with an empty UpdateInfo; the thread fills it in.
    auto* thread = threads.add (std::make_unique<CheckThread> (*this, std::move (request), feed, UpdateCheckResult { {}, slug, name, currentVersion }));

    // A thread that cannot start is deleted at once, and the user sees no box.
    if (! thread->startThread())
        threads.removeObject (thread);
}

int UpdateChecks::getNumRunning() const
{
    int count = 0;

    for (auto* thread : threads)
        if (thread->isThreadRunning())
            ++count;

    return count;
}

void UpdateChecks::deliver (const UpdateCheckResult& result)
{
    const juce::ScopedLock sl (lock);

    if (closing)
        return;

    // The generation is read when posting; a shutdown in between changes it, and the queued call
    // then shows nothing.
    juce::MessageManager::callAsync ([result, generation = checksGeneration.load()]
                                     {
        if (generation == checksGeneration.load())
            showUpdateResult (result); });
}
