/*
 * Tests the update check: parsing and comparing version strings, building addresses from the site
 * setting, the box shown for each kind of feed document, concurrent and cancelled checks, and the
 * real HTTP request against a local server. The desktop services' createUpdateFeedRequest is
 * replaced by a factory of FakeRequest over a shared FakeFeed, or of WebUpdateFeedRequest pointed
 * at LocalHttpServer. FakeDesktop records boxes and opened addresses instead of showing them.
 * Checks finish off the message thread and post their answer back, so tests pump the loop with
 * pumpUntil. TearDown deletes the UpdateChecks singleton so no check outlives its test.
 */
#include "editor/UpdateCheck.h"
#include "tests/editor/FakeDesktop.h"
#include "ui/MakerSite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace
{
// Runs the message loop until done() or the time is up.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Dispatches in 5 ms slices, so the condition is re-checked often.
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Checked once more after the loop, so a condition that turned true in the last dispatch still
    // counts; false means the time ran out.
    return done();
}

// A canned answer in place of the network; optionally held until released or cancelled.
struct FakeFeed
{
    juce::String text;
    bool hold = false;
    // Manual-reset, so once signalled it stays signalled for every fetch that waits on it.
    juce::WaitableEvent released { true };
    // Atomic because fetch and cancel run on check threads while the test reads the counts.
    std::atomic<int> fetches { 0 }, cancels { 0 };
    juce::CriticalSection lock;
    // Every address fetched, guarded by lock because several checks may fetch at once.
    juce::StringArray addresses;
};

// Shares its feed: a request lives as long as its check, which may be longer than the test's
// own variables.
class FakeRequest : public UpdateFeedRequest
{
public:
    explicit FakeRequest (std::shared_ptr<FakeFeed> f) :
        shared (std::move (f)) {}

    // Records the address and counts the fetch. When hold is set it then waits until released or
    // cancelled. A cancelled request returns empty text, as a failed real fetch does.
    juce::String fetch (const juce::URL& address) override
    {
        {
            const juce::ScopedLock sl (feed.lock);
            feed.addresses.add (address.toString (true));
        }
        ++feed.fetches;

        // Waiting in 5 ms slices lets a cancel() from another thread end the wait promptly, since
        // cancel does not signal released.
        while (feed.hold && ! cancelled && ! feed.released.wait (5))
        {
        }

        return cancelled ? juce::String() : feed.text;
    }

    void cancel() override
    {
        cancelled = true;
        ++feed.cancels;
    }

private:
    const std::shared_ptr<FakeFeed> shared;
    // Initialised after shared, because members initialise in declaration order; the shared_ptr
    // keeps the FakeFeed alive as long as the request.
    FakeFeed& feed = *shared;
    std::atomic<bool> cancelled { false };
};

// Gives every check started from now on a FakeRequest over one shared feed, and returns the feed
// for inspection. A later call changes only the checks started after it, since running requests
// hold their own feed.
std::shared_ptr<FakeFeed> useFakeFeed (const juce::String& text, bool hold = false)
{
    auto feed = std::make_shared<FakeFeed>();
    feed->text = text;
    feed->hold = hold;
    getDesktopServices().createUpdateFeedRequest = [feed]
    { return std::make_unique<FakeRequest> (feed); };
    return feed;
}

// Leaves no check of a test running into the next one.
struct UpdateCheckTest : public ::testing::Test
{
    void TearDown() override { UpdateChecks::deleteInstance(); }
};

using VersionParsing = UpdateCheckTest;
using UpdateBoxes = UpdateCheckTest;
using UpdateThreads = UpdateCheckTest;
using UpdateRequestOverHttp = UpdateCheckTest;

TEST_F (VersionParsing, ReadsPartsAsAtoiAndComparesThemInTurn)
{
    // atoi rules for each dot-separated part: "-beta" after the digits is dropped, an empty or
    // letter part reads 0, a leading space is skipped and a minus kept, and a number too large
    // gives INT_MAX.
    EXPECT_EQ (parseVersion ("1.10.3"), juce::Array<int> ({ 1, 10, 3 }));
    EXPECT_EQ (parseVersion ("0.4.3-beta"), juce::Array<int> ({ 0, 4, 3 }));
    EXPECT_EQ (parseVersion ("1..x"), juce::Array<int> ({ 1, 0, 0 }));
    EXPECT_EQ (parseVersion (" 2.-1"), juce::Array<int> ({ 2, -1 }));
    EXPECT_TRUE (parseVersion ("").isEmpty());
    EXPECT_EQ (parseVersion ("99999999999999999999").getFirst(), INT_MAX);

    struct Case
    {
        const char *latest, *current;
        bool newer;
    };

    for (const auto& c : { Case { "1.10", "1.9", true },
                           Case { "0.4.10", "0.4.2", true },
                           Case { "0.5", "0.4.2", true },
                           Case { "0.4.2", "0.4.2", false },
                           Case { "0.4.1", "0.4.2", false },
                           Case { "0.4.2.0", "0.4.2", false },
                           Case { "0.4.2.1", "0.4.2", true },
                           Case { "", "0.4.2", false } })
        EXPECT_EQ (isNewerVersion (c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

TEST_F (VersionParsing, AddressesComeFromTheSiteSetting)
{
    const auto site = ui::getMakerSiteUrl();
    // Each address is the site plus a path beginning with a slash, so the site must carry none at
    // its end.
    EXPECT_TRUE (site.startsWith ("https://"));
    EXPECT_FALSE (site.endsWithChar ('/'));
    EXPECT_EQ (getUpdateFeedUrl(), site + "/updates/orvo.json");
    EXPECT_EQ (getDownloadPageUrl ("scale-vantor"), site + "/apps/scale-vantor");
    EXPECT_EQ (getTroubleshootingUrl ("scale-vantor"), site + "/apps/scale-vantor#troubleshooting");
}

TEST_F (UpdateBoxes, EachDocumentGivesItsBoxAndItsAddress)
{
    const auto download = getDownloadPageUrl ("scale-vantor");
    const juce::String upToDate = "You're up to date. Orvo Scale Vantor 0.4.2.";
    const juce::String failed = "Couldn't reach the update service. Open the download page instead?";

    struct Case
    {
        const char* name;
        juce::String document;
        juce::String title, message, firstButton; // firstButton empty: a one-button box
        juce::String opened; // by the first button
    };

    // Another product's entry comes first, so the check must pick this product's key. The version
    // is inserted raw, which lets a case give a JSON number instead of a string.
    const auto entry = [] (const juce::String& version, const juce::String& page = "https://get.example/v")
    { return "{\"other\": {\"version\": \"9.9\"}, \"scale-vantor\": {\"version\": " + version + ", \"page\": \"" + page + "\"}}"; };

    // A plain http page falls back to the download page. Any document the check cannot use,
    // including empty text and 60000 open brackets, gives the warning box that offers the download
    // page.
    const Case cases[] = {
        { "same version", entry ("\"0.4.2\""), "Check for Updates", upToDate, {}, {} },
        { "older version", entry ("\"0.4.1\""), "Check for Updates", upToDate, {}, {} },
        { "0.4.10", entry ("\"0.4.10\""), "Update Available", "Orvo Scale Vantor 0.4.10 is available (you have 0.4.2).", "Get It", "https://get.example/v" },
        { "0.5 as a number, plain http page", entry ("0.5", "http://get.example/v"), "Update Available", "Orvo Scale Vantor 0.5 is available (you have 0.4.2).", "Get It", download },
        { "version starting with a letter", entry ("\"v0.5\""), "Check for Updates", failed, "Open", download },
        { "other products only", "{\"other\": {\"version\": \"1.0\"}}", "Check for Updates", failed, "Open", download },
        { "entry not an object", "{\"scale-vantor\": \"0.5\"}", "Check for Updates", failed, "Open", download },
        { "not JSON", "<html>503</html>", "Check for Updates", failed, "Open", download },
        { "empty (no connection)", "", "Check for Updates", failed, "Open", download },
        { "nested beyond reason", juce::String::repeatedString ("[", 60000), "Check for Updates", failed, "Open", download },
    };

    for (const auto& c : cases)
    {
        FakeDesktop desktop;
        const auto feed = useFakeFeed (c.document);

        checkForUpdates (productSlug, productName, productVersion);
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! desktop.boxes.empty(); }))
            << c.name;
        // Exactly one fetch per check, of the feed address.
        EXPECT_EQ (feed->addresses, juce::StringArray (getUpdateFeedUrl())) << c.name;

        const auto& box = desktop.boxes.front();
        EXPECT_EQ (box.options.getTitle(), c.title) << c.name;
        EXPECT_EQ (box.options.getMessage(), c.message) << c.name;
        // Only the failure message carries the warning icon.
        EXPECT_EQ (box.options.getIconType(), c.message == failed ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon) << c.name;

        if (c.firstButton.isEmpty())
        {
            EXPECT_EQ (box.options.getNumButtons(), 1) << c.name;
            EXPECT_EQ (box.options.getButtonText (0), "OK") << c.name;
            // A one-button box has no completion callback, so pressing it can open nothing.
            EXPECT_EQ (box.completion, nullptr) << c.name;
            continue;
        }

        ASSERT_EQ (box.options.getNumButtons(), 2) << c.name;
        EXPECT_EQ (box.options.getButtonText (0), c.firstButton) << c.name;
        // The second button's text follows the first: Close beside Open, Later beside Get It.
        EXPECT_EQ (box.options.getButtonText (1), c.firstButton == "Open" ? "Close" : "Later") << c.name;

        // The second button, or the box closed with the keyboard: result 0, nothing opens.
        desktop.press (box, 0);
        EXPECT_TRUE (desktop.opened.empty()) << c.name;
        // Result 1 is the first button, which opens the case's page.
        desktop.press (box, 1);
        EXPECT_EQ (desktop.opened, std::vector<juce::String> { c.opened }) << c.name;
    }
}

TEST_F (UpdateThreads, TwoQuickChecksGiveTwoBoxes)
{
    FakeDesktop desktop;
    useFakeFeed ("{\"scale-vantor\": {\"version\": \"0.4.2\"}}");

    checkForUpdates (productSlug, productName, productVersion);
    // Started back to back: the second start neither replaces nor drops the first, so each gives
    // its own box.
    checkForUpdates (productSlug, productName, productVersion);

    EXPECT_TRUE (pumpUntil ([&]
                            { return desktop.boxes.size() == 2; }));
    // Waits for both checks to finish, then confirms no late third box appeared.
    pumpUntil ([]
               { return UpdateChecks::getInstance()->getNumRunning() == 0; });
    EXPECT_EQ (desktop.boxes.size(), 2u);
}

TEST_F (UpdateThreads, ShuttingDownCancelsChecksInFlightAndShowsNothingMore)
{
    FakeDesktop desktop;
    const juce::String newer = "{\"scale-vantor\": {\"version\": \"9.0\"}}";
    // The first check's fetch blocks until it is cancelled.
    const auto held = useFakeFeed (newer, true);

    checkForUpdates (productSlug, productName, productVersion);
    ASSERT_TRUE (pumpUntil ([&]
                            { return held->fetches.load() == 1; }));

    // A check that has already posted its answer, but whose answer is not yet delivered.
    useFakeFeed (newer);
    checkForUpdates (productSlug, productName, productVersion);
    // Waits until only the held check runs, so the second has fetched and posted its answer, which
    // the test has not yet pumped.
    while (UpdateChecks::getInstance()->getNumRunning() > 1)
        juce::Thread::yield();

    UpdateChecks::deleteInstance(); // what the module's shutdown does

    // Shutdown cancelled the held request exactly once.
    EXPECT_EQ (held->cancels.load(), 1);
    // Pumps 200 ms with no end condition, giving anything posted before shutdown the chance to
    // arrive; none of it may show a box.
    pumpUntil ([]
               { return false; },
               200);
    EXPECT_TRUE (desktop.boxes.empty());
}

//==============================================================================
// A one-connection-at-a-time HTTP server on 127.0.0.1 with a canned answer; "" never answers.
class LocalHttpServer : private juce::Thread
{
public:
    explicit LocalHttpServer (juce::String answerIn) :
        juce::Thread ("Local HTTP server"),
        answer (std::move (answerIn))
    {
        // Requests to this machine never go through a proxy.
        setenv ("no_proxy", "127.0.0.1", 1);
        setenv ("NO_PROXY", "127.0.0.1", 1);

        // Port 0 lets the system pick a free port, which address() reads back with getBoundPort.
        // If listening fails, the thread never starts.
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpServer() override
    {
        // Exit is signalled and the listener closed before stopThread, so run() leaves its wait
        // loops before the 5 s limit is reached.
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::URL address (const juce::String& path) const { return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path); }

    // Holds only the line of the first request the server received.
    juce::String firstRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
    }

    static juce::String ok (const juce::String& body)
    {
        // Content-Length counts UTF-8 bytes, not characters; Connection: close tells the client
        // the body ends with the connection.
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void run() override
    {
        // Serves one connection at a time. It reads up to the blank line that ends the headers and
        // records the first request line. Then it either writes the canned answer or, for an empty
        // answer, keeps the connection open without replying until shutdown.
        while (! threadShouldExit())
        {
            // 50 ms waits keep the loop checking threadShouldExit.
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                continue;

            juce::MemoryOutputStream request;
            // Only headers are read, since a GET carries no body; a read of zero or less means the
            // peer closed or failed.
            while (! threadShouldExit() && ! request.toString().contains ("\r\n\r\n"))
            {
                char buffer[1024];
                if (client->waitUntilReady (true, 50) != 1)
                    continue;
                const auto got = client->read (buffer, (int) sizeof (buffer), false);
                if (got <= 0)
                    break;
                request.write (buffer, (size_t) got);
            }

            {
                const juce::ScopedLock sl (lock);
                if (requestLine.isEmpty())
                    requestLine = request.toString().upToFirstOccurrenceOf ("\r\n", false, false);
            }

            if (answer.isEmpty())
            {
                while (! threadShouldExit())
                    wait (20);
                return;
            }

            // The client is closed when it leaves scope at the end of the iteration, matching
            // Connection: close.
            client->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
        }
    }

    const juce::String answer;
    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    juce::String requestLine; // guarded by lock
};

TEST_F (UpdateRequestOverHttp, TheRealRequestReadsTheDocumentAndTheBoxFollows)
{
    LocalHttpServer server (LocalHttpServer::ok ("{\"scale-vantor\": {\"version\": \"0.5.1\", \"page\": \"https://get.example/0.5.1\"}}"));
    FakeDesktop desktop;
    // The real request class, so this test goes over a socket.
    getDesktopServices().createUpdateFeedRequest = []
    { return std::make_unique<WebUpdateFeedRequest>(); };

    // The product only ever asks its HTTPS site; this test alone points the check elsewhere.
    UpdateChecks::getInstance()->start (server.address ("/updates/orvo.json"), productSlug, productName, productVersion);

    ASSERT_TRUE (pumpUntil ([&]
                            { return ! desktop.boxes.empty(); },
                            10000));
    // A plain GET of the path given to start.
    EXPECT_EQ (server.firstRequestLine(), "GET /updates/orvo.json HTTP/1.1");
    EXPECT_EQ (desktop.boxes.front().options.getTitle(), "Update Available");
    // The first button opens the page named in the served document.
    desktop.press (desktop.boxes.front(), 1);
    EXPECT_EQ (desktop.opened, std::vector<juce::String> { "https://get.example/0.5.1" });
}

TEST_F (UpdateRequestOverHttp, FailuresGiveEmptyText)
{
    // The padding alone is maxUpdateDocumentBytes characters, so the body exceeds the limit even
    // though the JSON is valid.
    const auto big = "{\"scale-vantor\": {\"version\": \"0.5\", \"pad\": \"" + juce::String::repeatedString ("x", maxUpdateDocumentBytes) + "\"}}";

    struct Case
    {
        const char* name;
        juce::String answer;
    };

    // A 404 with a valid JSON body still gives empty text, as does a 500.
    for (const auto& c : { Case { "not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}" },
                           Case { "larger than the limit", LocalHttpServer::ok (big) },
                           Case { "server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } })
    {
        LocalHttpServer server (c.answer);
        WebUpdateFeedRequest request;
        EXPECT_EQ (request.fetch (server.address ("/updates/orvo.json")), juce::String()) << c.name;
    }

    // A server that accepts and then says nothing: the time-out ends the request.
    LocalHttpServer silent ({});
    // The silent server never answers, so only the request's own short time-out can end fetch; 8 s
    // is the generous bound.
    WebUpdateFeedRequest request (1000);
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (request.fetch (silent.address ("/updates/orvo.json")), juce::String());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 8000u);
}

TEST_F (UpdateRequestOverHttp, ShuttingDownEndsARequestWaitingOnTheNetwork)
{
    LocalHttpServer silent ({});
    FakeDesktop desktop;
    getDesktopServices().createUpdateFeedRequest = []
    { return std::make_unique<WebUpdateFeedRequest>(); };

    // Calling start directly points the check at the local address instead of the site.
    UpdateChecks::getInstance()->start (silent.address ("/updates/orvo.json"), productSlug, productName, productVersion);
    // Waits for the request line, so the request is really waiting on the network when shutdown
    // begins.
    ASSERT_TRUE (pumpUntil ([&]
                            { return silent.firstRequestLine().isNotEmpty(); }));

    // Well before the 10 s time-out: the request is cancelled, not waited out.
    const auto started = juce::Time::getMillisecondCounter();
    UpdateChecks::deleteInstance();
    // Half the time-out as the bound shows that the cancel ended the wait, not the time-out.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) updateRequestTimeoutMs / 2);

    pumpUntil ([]
               { return false; },
               200);
    // A cancelled request gives no box, not even the failure warning.
    EXPECT_TRUE (desktop.boxes.empty());
}
} // namespace
