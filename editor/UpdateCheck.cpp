#include "editor/UpdateCheck.h"

#include "editor/DesktopServices.h"
#include "ui/MakerSite.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace
{
// Bumped when the checks shut down, so that a result posted before then is never shown.
std::atomic<int> checksGeneration { 0 };

// JSON's parser recurses once per level; a hostile answer of nothing but brackets would exhaust
// the check thread's stack.
bool nestsTooDeeply (const juce::String& text)
{
    constexpr int maxDepth = 32;
    int depth = 0;
    bool inString = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (c == '\\')
            {
                if ((++p).isEmpty())
                    break;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return true;
        else if (c == ']' || c == '}')
            --depth;
    }

    return false;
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
    if (nestsTooDeeply (text))
        return {};

    const auto root = juce::JSON::parse (text);

    if (! root.isObject())
        return {};

    const auto entry = root.getProperty (juce::Identifier (slug.isEmpty() ? juce::String ("-") : slug), {});

    if (! entry.isObject())
        return {};

    UpdateInfo info;
    info.version = entry.getProperty ("version", {}).toString();

    if (info.version.isEmpty() || ! juce::CharacterFunctions::isDigit (info.version[0]))
        return {};

    info.page = entry.getProperty ("page", {}).toString();

    if (! info.page.startsWith ("https://"))
        info.page = getDownloadPageUrl (slug);

    return info;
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
        numbers.add ((int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value));
    }

    return numbers;
}

bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto a = parseVersion (latest);
    const auto b = parseVersion (current);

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
        services.showMessageBox (makeOkOptions (juce::MessageBoxIconType::InfoIcon,
                                                "Check for Updates",
                                                "You're up to date. " + result.productName + " " + result.currentVersion + "."),
                                 nullptr);
    }
}

void openUpdatePage (const juce::String& page, int result)
{
    if (result == 1)
        getDesktopServices().openInBrowser (juce::URL (page));
}

void openDownloadPage (const juce::String& slug, int result)
{
    if (result == 1)
        getDesktopServices().openInBrowser (juce::URL (getDownloadPageUrl (slug)));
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
        juce::Thread ("Update check"),
        owner (ownerIn),
        request (std::move (requestIn)),
        feed (feedIn),
        result (std::move (resultIn))
    {
    }

    ~CheckThread() override { stop(); }

    void run() override
    {
        result.info = parseUpdateFeed (request->fetch (feed), result.slug);

        if (! threadShouldExit())
            owner.deliver (result);
    }

    // Any thread: ends the request and waits for the thread.
    void stop()
    {
        signalThreadShouldExit();
        request->cancel();
        stopThread (2 * updateRequestTimeoutMs);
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
        const juce::ScopedLock sl (lock);
        closing = true;
        ++checksGeneration;
    }

    for (auto* thread : threads)
        thread->signalThreadShouldExit();

    threads.clear(); // each thread's destructor cancels its request and waits for it
    clearSingletonInstance();
}

void UpdateChecks::start (const juce::URL& feed, const juce::String& slug, const juce::String& name, const juce::String& currentVersion)
{
    for (int i = threads.size(); --i >= 0;)
        if (! threads.getUnchecked (i)->isThreadRunning())
            threads.remove (i);

    const auto& makeRequest = getDesktopServices().createUpdateFeedRequest;

    if (makeRequest == nullptr)
        return;

    auto request = makeRequest();

    if (request == nullptr)
        return;

    auto* thread = threads.add (std::make_unique<CheckThread> (*this, std::move (request), feed, UpdateCheckResult { {}, slug, name, currentVersion }));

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

    juce::MessageManager::callAsync ([result, generation = checksGeneration.load()]
                                     {
        if (generation == checksGeneration.load())
            showUpdateResult (result); });
}
