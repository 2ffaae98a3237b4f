#include "services/UpdateCheck.h"
#include "services/MakerSite.h"
#include "tests/services/FakeDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#if JUCE_LINUX
#include "tests/services/FakeResolver.h"
#include "tests/services/LoopbackSocket.h"

#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <mutex>
#include <thread>
#endif

namespace
{
// Runs the message loop until done() or the time is up.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return done();
}

// A canned answer in place of the network; optionally held until released or cancelled.
struct FakeFeed
{
    juce::String text;
    bool hold = false;
    juce::WaitableEvent released { true };
    std::atomic<int> fetches { 0 }, cancels { 0 };
    juce::CriticalSection lock;
    juce::StringArray addresses;
};

// Shares its feed: a request lives as long as its check, which may be longer than the test's
// own variables.
class FakeRequest : public UpdateFeedRequest
{
public:
    explicit FakeRequest (std::shared_ptr<FakeFeed> f) :
        shared (std::move (f)) {}

    std::string fetch (const juce::URL& address) override
    {
        {
            const juce::ScopedLock sl (feed.lock);
            feed.addresses.add (address.toString (true));
        }
        ++feed.fetches;

        while (feed.hold && ! cancelled && ! feed.released.wait (5))
        {
        }

        return cancelled ? std::string() : feed.text.toStdString();
    }

    void cancel() override
    {
        cancelled = true;
        ++feed.cancels;
    }

private:
    const std::shared_ptr<FakeFeed> shared;
    FakeFeed& feed = *shared;
    std::atomic<bool> cancelled { false };
};

std::shared_ptr<FakeFeed> useFakeFeed (const juce::String& text, bool hold = false)
{
    auto feed = std::make_shared<FakeFeed>();
    feed->text = text;
    feed->hold = hold;
    getDesktopServices().createUpdateFeedRequest = [feed]
    { return std::make_unique<FakeRequest> (feed); };
    return feed;
}

// The bracket counter's blind spot: a string in single quotes holding a double quote, then
// nothing but opening brackets, 65,005 bytes.
juce::String attackingDocument()
{
    return "['\"'," + juce::String::repeatedString ("[", 65000);
}

// Another product's entry nested so that the deepest bracket is depth levels down, strings with
// brackets, both quotes and escapes on the way; this product's entry follows it at the top.
juce::String nestedDocument (int depth, const juce::String& version)
{
    juce::String open, close;

    for (int level = 2; level <= depth; ++level)
    {
        if (level % 2 == 0)
        {
            open << "[\"['{\\\"\", \"]\\\"\\u005b\", ";
            close = "]" + close;
        }
        else
        {
            open << "{\"k[\\\"\": 1.5e1, \"v\": ";
            close = "}" + close;
        }
    }

    return "{\"other\": " + open + "null" + close + ", \"scale-vantor\": {\"version\": " + version + "}}";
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
using UpdateDocumentFuzz = UpdateCheckTest;

TEST_F (VersionParsing, ReadsPartsAsAtoiAndComparesThemInTurn)
{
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

    const auto entry = [] (const juce::String& version, const juce::String& page = "https://get.example/v")
    { return "{\"other\": {\"version\": \"9.9\"}, \"scale-vantor\": {\"version\": " + version + ", \"page\": \"" + page + "\"}}"; };

    const Case cases[] = {
        { "same version", entry ("\"0.4.2\""), "Check for Updates", upToDate, {}, {} },
        { "older version", entry ("\"0.4.1\""), "Check for Updates", upToDate, {}, {} },
        { "0.4.10", entry ("\"0.4.10\""), "Update Available", "Orvo Scale Vantor 0.4.10 is available (you have 0.4.2).", "Get It", "https://get.example/v" },
        { "plain http page", entry ("\"0.5\"", "http://get.example/v"), "Update Available", "Orvo Scale Vantor 0.5 is available (you have 0.4.2).", "Get It", download },
        { "numbers past every integer elsewhere", "{\"a\": [1E-9999999999, 18446744073709551617, -92233720368547758080, 123456789012345678901234567890.5e3], \"scale-vantor\": {\"version\": \"0.5\"}}", "Update Available", "Orvo Scale Vantor 0.5 is available (you have 0.4.2).", "Get It", download },
        // Beyond every double: refused as the parser's number overflow.
        { "an exponent of ten digits", "{\"a\": 1e9999999999, \"scale-vantor\": {\"version\": \"0.5\"}}", "Check for Updates", failed, "Open", download },
        { "a negative exponent of ten digits", "{\"a\": -1e9999999999, \"scale-vantor\": {\"version\": \"0.5\"}}", "Check for Updates", failed, "Open", download },
        { "a sign before no digit", "{\"a\": -, \"scale-vantor\": {\"version\": \"0.5\"}}", "Check for Updates", failed, "Open", download },
        { "an exponent without digits", "{\"a\": 1e, \"scale-vantor\": {\"version\": \"0.5\"}}", "Check for Updates", failed, "Open", download },
        { "version as a number", entry ("0.5"), "Check for Updates", failed, "Open", download },
        { "version as a 20-digit number", entry ("18446744073709551617"), "Check for Updates", failed, "Open", download },
        { "version true", entry ("true"), "Check for Updates", failed, "Open", download },
        { "version with a line break", entry ("\"9.0\\nInstall it from evil.example\""), "Check for Updates", failed, "Open", download },
        { "version with a control character", entry ("\"9.0\\u0007\""), "Check for Updates", failed, "Open", download },
        { "version of 33 characters", entry ("\"9." + juce::String::repeatedString ("0", 31) + "\""), "Check for Updates", failed, "Open", download },
        { "version of 32 characters", entry ("\"9." + juce::String::repeatedString ("0", 30) + "\""), "Update Available", "Orvo Scale Vantor 9." + juce::String::repeatedString ("0", 30) + " is available (you have 0.4.2).", "Get It", "https://get.example/v" },
        { "page with a NUL", entry ("\"0.5\"", "https://get.example/v\\u0000$(id)"), "Update Available", "Orvo Scale Vantor 0.5 is available (you have 0.4.2).", "Get It", download },
        { "garbage after the document", entry ("\"0.5\"") + " <html>", "Check for Updates", failed, "Open", download },
        { "a second document", entry ("\"0.5\"") + "{}", "Check for Updates", failed, "Open", download },
        { "white space after the document", entry ("\"0.5\"") + " \r\n\t", "Update Available", "Orvo Scale Vantor 0.5 is available (you have 0.4.2).", "Get It", "https://get.example/v" },
        { "single-quoted strings", "{'scale-vantor': {'version': '0.5'}}", "Check for Updates", failed, "Open", download },
        { "the entry named twice counts as its last", "{\"scale-vantor\": {\"version\": \"9.0\"}, \"scale-vantor\": {\"version\": \"0.4.2\"}}", "Check for Updates", upToDate, {}, {} },
        { "version starting with a letter", entry ("\"v0.5\""), "Check for Updates", failed, "Open", download },
        { "other products only", "{\"other\": {\"version\": \"1.0\"}}", "Check for Updates", failed, "Open", download },
        { "entry not an object", "{\"scale-vantor\": \"0.5\"}", "Check for Updates", failed, "Open", download },
        { "not JSON", "<html>503</html>", "Check for Updates", failed, "Open", download },
        { "empty (no connection)", "", "Check for Updates", failed, "Open", download },
        { "nested beyond reason", juce::String::repeatedString ("[", 60000), "Check for Updates", failed, "Open", download },
        { "brackets after a single-quoted double quote", attackingDocument(), "Check for Updates", failed, "Open", download },
        // Parsed on the check's own thread, so this also shows that its stack holds the deepest document read.
        { "another product nested as deep as is read", nestedDocument (maxUpdateDocumentDepth, "\"0.4.2\""), "Check for Updates", upToDate, {}, {} },
        { "another product nested one deeper", nestedDocument (maxUpdateDocumentDepth + 1, "\"0.4.2\""), "Check for Updates", failed, "Open", download },
    };

    for (const auto& c : cases)
    {
        FakeDesktop desktop;
        const auto feed = useFakeFeed (c.document);

        checkForUpdates (productSlug, productName, productVersion);
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! desktop.boxes.empty(); }))
            << c.name;
        EXPECT_EQ (feed->addresses, juce::StringArray (getUpdateFeedUrl())) << c.name;

        const auto& box = desktop.boxes.front();
        EXPECT_EQ (box.options.getTitle(), c.title) << c.name;
        EXPECT_EQ (box.options.getMessage(), c.message) << c.name;
        EXPECT_EQ (box.options.getIconType(), c.message == failed ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon) << c.name;

        if (c.firstButton.isEmpty())
        {
            EXPECT_EQ (box.options.getNumButtons(), 1) << c.name;
            EXPECT_EQ (box.options.getButtonText (0), "OK") << c.name;
            EXPECT_EQ (box.completion, nullptr) << c.name;
            continue;
        }

        ASSERT_EQ (box.options.getNumButtons(), 2) << c.name;
        EXPECT_EQ (box.options.getButtonText (0), c.firstButton) << c.name;
        EXPECT_EQ (box.options.getButtonText (1), c.firstButton == "Open" ? "Close" : "Later") << c.name;

        // The second button, or the box closed with the keyboard: result 0, nothing opens.
        desktop.press (box, 0);
        EXPECT_TRUE (desktop.opened.empty()) << c.name;
        desktop.press (box, 1);
        EXPECT_EQ (desktop.opened, std::vector<juce::String> { c.opened }) << c.name;
    }
}

TEST_F (UpdateBoxes, OnlyAPlainHttpsAddressIsOpenedAsThePage)
{
    struct Case
    {
        juce::String page;
        juce::String opened; // as libcurl writes the page; empty: the download page takes its place
    };

    for (const auto& c : { Case { "https://get.example/v", "https://get.example/v" },
                           Case { "https://orvo-audio.example:8443/download/0.5?a=1&b=(2)*+,;=:@/?#notes/x", "https://orvo-audio.example:8443/download/0.5?a=1&b=(2)*+,;=:@/?#notes/x" },
                           Case { "https://a-b.example/%41~!._-", "https://a-b.example/%41~!._-" },
                           Case { "https://get.example", "https://get.example/" },
                           Case { "https://orvo-audio.example/download/$(id>/tmp/owned)", {} },
                           Case { "https://orvo-audio.example/`id`", {} },
                           Case { "https://orvo-audio.example/\";id;\"", {} },
                           Case { "https://orvo-audio.example/'x'", {} },
                           Case { "https://orvo-audio.example/a b", {} },
                           Case { "https://orvo-audio.example/a\\b", {} },
                           Case { "https://orvo-audio.example/a\nb", {} },
                           Case { "https://orvo-audio.example/a\x7f/", {} },
                           Case { "https://orvo-audio.example/a<b>", {} },
                           Case { "https://orvo-audio.example/%zz", {} },
                           Case { "https://orvo-audio.example/%4", {} },
                           Case { "https://orvo-audio.example/#a#b", {} },
                           Case { juce::String (juce::CharPointer_UTF8 ("https://orvo-audio.example/caf\xc3\xa9")), {} },
                           Case { "https://user:pass@orvo-audio.example/", {} },
                           Case { "https://@orvo-audio.example/", {} },
                           Case { "https://orvo-audio.example:0/", {} },
                           Case { "https://orvo-audio.example:65536/", {} },
                           Case { "https://orvo-audio.example:/", "https://orvo-audio.example/" },
                           Case { "https://[::1]/", {} },
                           Case { "https://127.0.0.1/", {} },
                           Case { "https://0x7f.1/", {} },
                           Case { "https://localhost/", {} },
                           Case { "https://-orvo.example/", {} },
                           Case { "https://orvo..example/", {} },
                           Case { "https:///download", {} },
                           Case { "https://", {} },
                           Case { "HTTPS://get.example/v", {} },
                           Case { "http://get.example/v", {} } })
    {
        FakeDesktop desktop;
        useFakeFeed ("{\"scale-vantor\": {\"version\": \"9.0\", \"page\": " + juce::JSON::toString (c.page) + "}}");

        checkForUpdates (productSlug, productName, productVersion);
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! desktop.boxes.empty(); }))
            << c.page;
        ASSERT_EQ (desktop.boxes.front().options.getTitle(), "Update Available") << c.page;
        desktop.press (desktop.boxes.front(), 1);

        const auto expected = c.opened.isNotEmpty() ? c.opened : getDownloadPageUrl ("scale-vantor");
        EXPECT_EQ (desktop.opened, std::vector<juce::String> { expected }) << c.page;
    }
}

TEST_F (UpdateThreads, TwoQuickChecksGiveTwoBoxes)
{
    FakeDesktop desktop;
    useFakeFeed ("{\"scale-vantor\": {\"version\": \"0.4.2\"}}");

    checkForUpdates (productSlug, productName, productVersion);
    checkForUpdates (productSlug, productName, productVersion);

    EXPECT_TRUE (pumpUntil ([&]
                            { return desktop.boxes.size() == 2; }));
    pumpUntil ([]
               { return UpdateChecks::getInstance()->getNumRunning() == 0; });
    EXPECT_EQ (desktop.boxes.size(), 2u);
}

TEST_F (UpdateThreads, ShuttingDownCancelsChecksInFlightAndShowsNothingMore)
{
    FakeDesktop desktop;
    const juce::String newer = "{\"scale-vantor\": {\"version\": \"9.0\"}}";
    const auto held = useFakeFeed (newer, true);

    checkForUpdates (productSlug, productName, productVersion);
    ASSERT_TRUE (pumpUntil ([&]
                            { return held->fetches.load() == 1; }));

    // A check that has already posted its answer, but whose answer is not yet delivered.
    useFakeFeed (newer);
    checkForUpdates (productSlug, productName, productVersion);
    while (UpdateChecks::getInstance()->getNumRunning() > 1)
        juce::Thread::yield();

    UpdateChecks::deleteInstance(); // what the module's shutdown does

    EXPECT_EQ (held->cancels.load(), 1);
    pumpUntil ([]
               { return false; },
               200);
    EXPECT_TRUE (desktop.boxes.empty());
}

// Update documents from the pieces a parser can trip on: both bracket kinds, both quote kinds,
// numbers past every integer and double,
// escapes, long strings, many members.
class DocumentMaker
{
public:
    explicit DocumentMaker (juce::Random& r) :
        random (r) {}

    juce::String text (juce::juce_wchar quote)
    {
        static const char* const pieces[] = { "[", "{", "]", "}", "'", "\"", "\\\\", "\\/", "\\n", "\\u005b", "\\u0022", "ab", ":", "," };
        juce::String body;

        for (int n = random.nextInt (6); --n >= 0;)
        {
            const juce::String piece = pieces[random.nextInt ((int) std::size (pieces))];
            body << (piece == juce::String::charToString (quote) ? "\\" + piece : piece);
        }

        if (random.nextInt (20) == 0)
            body << juce::String::repeatedString ("x", random.nextInt (5000));

        return juce::String::charToString (quote) + body + juce::String::charToString (quote);
    }

    juce::String scalar()
    {
        switch (random.nextInt (5))
        {
            case 0:
                return text ('"');
            case 1:
                return random.nextBool() ? "1E-9999999999" : "-123456789012345678901234";
            case 2:
                return "-12.5e1";
            case 3:
                return "true";
            default:
                return "null";
        }
    }

    // A value whose deepest bracket is depth levels down (0: no bracket).
    juce::String nested (int depth)
    {
        if (depth == 0)
            return scalar();

        const auto object = random.nextBool();
        const auto count = 1 + random.nextInt (2);
        const auto deepOne = random.nextInt (count);
        juce::StringArray members;

        for (int i = 0; i < count; ++i)
        {
            const auto value = nested (i == deepOne ? depth - 1 : random.nextInt (juce::jmin (depth, 2)));
            members.add (object ? "\"k" + text ('"').substring (1) + ": " + value : value);
        }

        return (object ? "{" : "[") + members.joinIntoString (", ") + (object ? "}" : "]");
    }

    // Depth levels in all, this product's entry at the top.
    juce::String document (int depth)
    {
        juce::String doc ("{");

        if (random.nextInt (20) == 0)
            for (int i = random.nextInt (3000); --i >= 0;)
                doc << "\"m" << i << "\": " << scalar() << ", ";

        return doc + "\"other\": " + nested (depth - 1) + ", \"scale-vantor\": {\"version\": \"1.2.3\"}}";
    }

    // Cut short, a structural character slipped in, or a stray quote followed by brackets to
    // the size limit.
    juce::String damaged (const juce::String& doc)
    {
        const auto at = random.nextInt (doc.length() + 1);

        switch (random.nextInt (3))
        {
            case 0:
                return doc.substring (0, at);
            case 1:
                return doc.substring (0, at) + juce::String::charToString ("\"'\\[]{},:-"[random.nextInt (11)]) + doc.substring (at);
            default:
                return doc.substring (0, at) + (random.nextBool() ? "'" : "\"") + juce::String::repeatedString (random.nextBool() ? "[" : "{\"a\":", 65000);
        }
    }

private:
    juce::Random& random;
};

// Runs on a thread with the check's own stack, where a check parses.
class OnCheckStack : public juce::Thread
{
public:
    explicit OnCheckStack (std::function<void()> bodyIn) :
        juce::Thread ("Parser fuzz", checkThreadStackBytes),
        body (std::move (bodyIn))
    {
        startThread();
        waitForThreadToExit (-1);
    }

    void run() override { body(); }

private:
    const std::function<void()> body;
};

TEST_F (UpdateDocumentFuzz, NeitherCrashesNorMisjudgesDepth)
{
    juce::Random random (18);
    DocumentMaker maker (random);
    juce::StringArray misjudged;

    OnCheckStack run ([&]
                      {
        const auto end = juce::Time::getMillisecondCounter() + 3000;

        for (int i = 0; i < 500 && juce::Time::getMillisecondCounter() < end; ++i)
        {
            const auto depth = random.nextBool() ? 2 + random.nextInt (400) : maxUpdateDocumentDepth - 1 + random.nextInt (3);
            const auto doc = maker.document (depth);
            const auto expected = depth <= maxUpdateDocumentDepth ? "1.2.3" : "";

            if (parseUpdateFeed (doc, "scale-vantor").version != expected)
                misjudged.add (juce::String (depth) + " levels: " + doc.substring (0, 200));

            parseUpdateFeed (maker.damaged (doc), "scale-vantor"); // must only come back
        } });

    EXPECT_TRUE (misjudged.isEmpty()) << misjudged.joinIntoString ("\n");
}

//==============================================================================
#if JUCE_LINUX
// A one-connection-at-a-time HTTP server on a loopback address with a canned answer; "" never
// answers. Held, it keeps the connection open after the answer; trickled, it sends the answer a
// byte at a time, over and over.
class LocalHttpServer
{
public:
    enum class Pace
    {
        answerAndClose,
        answerAndHold,
        trickle
    };

    // The answer's bytes as they go out.
    struct Wire
    {
        std::string bytes;
    };

    LocalHttpServer (Wire answerIn, Pace paceIn = Pace::answerAndClose, const juce::String& hostIn = "127.0.0.1") :
        answer (std::move (answerIn.bytes)),
        pace (paceIn),
        host (hostIn)
    {
        // Requests from this test never go through a proxy unless a test says so.
        setenv ("no_proxy", "*", 1);
        setenv ("NO_PROXY", "*", 1);

        const auto v6 = host.containsChar (':');
        sockaddr_storage address {};
        auto size = (socklen_t) (v6 ? sizeof (sockaddr_in6) : sizeof (sockaddr_in));
        address.ss_family = (sa_family_t) (v6 ? AF_INET6 : AF_INET);
        inet_pton (address.ss_family, host.toRawUTF8(), v6 ? (void*) &reinterpret_cast<sockaddr_in6&> (address).sin6_addr : (void*) &reinterpret_cast<sockaddr_in&> (address).sin_addr);

        listener = socket (address.ss_family, SOCK_STREAM, 0);
        bind (listener, reinterpret_cast<sockaddr*> (&address), size);
        listen (listener, 8);
        getsockname (listener, reinterpret_cast<sockaddr*> (&address), &size);
        boundPort = ntohs (v6 ? reinterpret_cast<sockaddr_in6&> (address).sin6_port : reinterpret_cast<sockaddr_in&> (address).sin_port);
        thread = std::thread ([this]
                              { run(); });
    }

    explicit LocalHttpServer (const juce::String& answerIn, Pace paceIn = Pace::answerAndClose, const juce::String& hostIn = "127.0.0.1") :
        LocalHttpServer (Wire { onTheWire (answerIn) }, paceIn, hostIn)
    {
    }

    ~LocalHttpServer()
    {
        stop = true;
        thread.join();
        close (listener);
    }

    int port() const { return boundPort; }

    juce::URL address (const juce::String& path) const
    {
        return juce::URL ("http://" + (host.containsChar (':') ? "[" + host + "]" : host) + ":" + juce::String (port()) + path);
    }

    // The head of the first request: its request line and header lines.
    juce::String firstRequest() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return requestHead;
    }

    juce::String firstRequestLine() const { return firstRequest().upToFirstOccurrenceOf ("\r\n", false, false); }

    // The symbol for NUL (U+2400) goes out as a NUL byte, which a juce::String cannot hold.
    static std::string onTheWire (const juce::String& text)
    {
        auto bytes = text.toStdString();
        const std::string symbol ("\xe2\x90\x80");

        for (auto at = bytes.find (symbol); at != std::string::npos; at = bytes.find (symbol, at + 1))
            bytes.replace (at, symbol.size(), 1, '\0');

        return bytes;
    }

    static Wire okBytes (const std::string& body)
    {
        return { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body };
    }

    static juce::String ok (const juce::String& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + juce::String (onTheWire (body).size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    static juce::String redirect (const juce::String& location)
    {
        return "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    std::atomic<int> connections { 0 }, bytesReceived { 0 };

private:
    bool readable (int fd, int timeoutMs) const
    {
        pollfd p { fd, POLLIN, 0 };
        return poll (&p, 1, timeoutMs) > 0;
    }

    void holdUntilStopped() const
    {
        while (! stop)
            readable (-1, 20);
    }

    void serve (int client)
    {
        ++connections;
        std::string request;

        while (! stop && request.find ("\r\n\r\n") == std::string::npos)
        {
            if (! readable (client, 50))
                continue;

            char buffer[1024];
            const auto got = recv (client, buffer, sizeof (buffer), 0);

            if (got <= 0)
                break;

            request.append (buffer, (size_t) got);
            bytesReceived += (int) got;
        }

        {
            const std::lock_guard<std::mutex> sl (lock);

            if (requestHead.isEmpty())
                requestHead = juce::String::fromUTF8 (request.data(), (int) request.size()).upToFirstOccurrenceOf ("\r\n\r\n", false, false);
        }

        if (answer.empty())
            return holdUntilStopped();

        if (pace == Pace::trickle)
        {
            for (size_t i = 0; ! stop && send (client, answer.data() + i % answer.size(), 1, MSG_NOSIGNAL) == 1; ++i)
                readable (-1, 20);

            return;
        }

        send (client, answer.data(), answer.size(), MSG_NOSIGNAL);

        if (pace == Pace::answerAndHold)
            holdUntilStopped();
    }

    void run()
    {
        while (! stop)
        {
            if (! readable (listener, 50))
                continue;

            const auto client = accept (listener, nullptr, nullptr);

            if (client >= 0)
            {
                serve (client);
                close (client);
            }
        }
    }

    const std::string answer;
    const Pace pace;
    const juce::String host;
    int listener = -1, boundPort = 0;
    std::atomic<bool> stop { false };
    mutable std::mutex lock;
    juce::String requestHead; // guarded by lock
    std::thread thread;
};

// The character type of a host running in a UTF-8 locale (GTK, Qt and Java hosts do), for one test.
class Utf8Locale
{
public:
    Utf8Locale() :
        saved (setlocale (LC_CTYPE, nullptr))
    {
        setlocale (LC_CTYPE, "C.UTF-8");
    }

    ~Utf8Locale() { setlocale (LC_CTYPE, saved.c_str()); }

private:
    const std::string saved;
};

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Runs one real check against the server's document until its box shows.
bool checkShowsABox (FakeDesktop& desktop, const LocalHttpServer& server)
{
    getDesktopServices().createUpdateFeedRequest = []
    { return std::make_unique<WebUpdateFeedRequest>(); };

    // The product only ever asks its HTTPS site; these tests alone point the check elsewhere.
    UpdateChecks::getInstance()->start (server.address ("/updates/orvo.json"), productSlug, productName, productVersion);

    return pumpUntil ([&]
                      { return ! desktop.boxes.empty(); },
                      10000);
}

TEST_F (UpdateRequestOverHttp, TheRealRequestReadsTheDocumentAndTheBoxFollows)
{
    LocalHttpServer server (LocalHttpServer::ok ("{\"scale-vantor\": {\"version\": \"0.5.1\", \"page\": \"https://get.example/0.5.1\"}}"));
    FakeDesktop desktop;
    ASSERT_TRUE (checkShowsABox (desktop, server));
    EXPECT_EQ (server.firstRequestLine(), "GET /updates/orvo.json HTTP/1.1");
    EXPECT_TRUE (server.firstRequest().contains ("\r\nUser-Agent: OrvoScaleVantor/" + productVersion + "\r\n")) << server.firstRequest();
    EXPECT_EQ (desktop.boxes.front().options.getTitle(), "Update Available");
    desktop.press (desktop.boxes.front(), 1);
    EXPECT_EQ (desktop.opened, std::vector<juce::String> { "https://get.example/0.5.1" });
}

TEST_F (UpdateRequestOverHttp, FailuresGiveNothing)
{
    const auto big = "{\"scale-vantor\": {\"version\": \"0.5\", \"pad\": \"" + juce::String::repeatedString ("x", maxUpdateDocumentBytes) + "\"}}";
    const juce::String document ("{\"scale-vantor\": {\"version\": \"0.5\"}}");

    struct Case
    {
        const char* name;
        juce::String answer;
    };

    for (const auto& c : { Case { "not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}" },
                           Case { "larger than the limit", LocalHttpServer::ok (big) },
                           Case { "server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" },
                           Case { "partial content", LocalHttpServer::ok (document).replace ("200 OK", "206 Partial Content") },
                           Case { "a 2xx other than 200", LocalHttpServer::ok (document).replace ("200 OK", "299 Fine") } })
    {
        LocalHttpServer server (c.answer);
        WebUpdateFeedRequest request;
        EXPECT_EQ (request.fetch (server.address ("/updates/orvo.json")), std::string()) << c.name;
    }

    // A server that accepts and then says nothing: the time-out ends the request.
    LocalHttpServer silent (juce::String {});
    WebUpdateFeedRequest request (1000);
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (request.fetch (silent.address ("/updates/orvo.json")), std::string());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 8000u);
}

// No text type stands between the wire and the JSON parser: bytes that a text type would decode,
// end or mend reach the parser as they came.
TEST_F (UpdateRequestOverHttp, TheParserJudgesTheBytesAsTheyArrived)
{
    const std::string document ("{\"scale-vantor\": {\"version\": \"9.9\"}}");

    struct Case
    {
        const char* name;
        std::string body;
        bool newer; // else the warning box
    };

    for (const auto& c : { Case { "the document alone", document, true },
                           Case { "an overlong NUL and a page after it", document + "\xc0\x80<html>", false },
                           Case { "a NUL and a second document after it", document + std::string (1, '\0') + "{}", false },
                           Case { "an overlong NUL inside the version", "{\"scale-vantor\": {\"version\": \"9.9\xc0\x80\"}}", false },
                           Case { "a lone continuation byte after it", document + "\x80", false } })
    {
        LocalHttpServer server (LocalHttpServer::okBytes (c.body));
        FakeDesktop desktop;
        ASSERT_TRUE (checkShowsABox (desktop, server)) << c.name;
        EXPECT_EQ (desktop.boxes.front().options.getTitle(), c.newer ? "Update Available" : "Check for Updates") << c.name;
        EXPECT_EQ (desktop.boxes.front().options.getIconType(), c.newer ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon) << c.name;
        UpdateChecks::deleteInstance();
    }
}

TEST_F (UpdateRequestOverHttp, TheAttackingDocumentGivesTheWarningBox)
{
    LocalHttpServer server (LocalHttpServer::ok (attackingDocument()));
    FakeDesktop desktop;
    ASSERT_TRUE (checkShowsABox (desktop, server));
    EXPECT_EQ (desktop.boxes.front().options.getIconType(), juce::MessageBoxIconType::WarningIcon);
}

TEST_F (UpdateRequestOverHttp, TheNameLookupDecidesWhereTheRequestGoes)
{
    const juce::String document = "{\"scale-vantor\": {\"version\": \"0.5\"}}";
    LocalHttpServer server (LocalHttpServer::ok (document));
    LocalHttpServer server6 (LocalHttpServer::ok (document), LocalHttpServer::Pace::answerAndClose, "::1");
    const auto port = juce::String (server.port());
    const Utf8Locale locale;
    fakeResolver::takeAsked();

    struct Case
    {
        juce::String address;
        juce::StringArray asked;
        bool arrives;
    };

    for (const auto& c : { Case { "http://unknown.test:" + port, { "unknown.test" }, false },
                           Case { "http://orvo.test:" + port, { "orvo.test" }, true },
                           Case { "http://v6.test:" + juce::String (server6.port()), { "v6.test" }, true },
                           Case { "http://[::1]:" + juce::String (server6.port()), {}, true },
                           // An international name reaches the system's resolver as curl converts it.
                           Case { utf8 ("http://\xc3\xb6rvo.test:") + port, { "xn--rvo-rna.test" }, true },
                           Case { utf8 ("http://\xc3\x96RVO.test:") + port, { "xn--rvo-rna.test" }, true },
                           Case { utf8 ("http://orvo\xe3\x80\x82test:") + port, { "orvo.test" }, true },
                           Case { utf8 ("http://\xef\xbd\x8f\xef\xbd\x92\xef\xbd\x96\xef\xbd\x8f.test:") + port, { "orvo.test" }, true } })
    {
        EXPECT_EQ (WebUpdateFeedRequest().fetch (juce::URL (c.address + "/updates/orvo.json")), c.arrives ? document.toStdString() : std::string()) << c.address;
        EXPECT_EQ (fakeResolver::takeAsked(), c.asked) << c.address;
    }

    EXPECT_EQ (server.connections.load(), 5);
    EXPECT_EQ (server6.connections.load(), 2);
}

// The proxy variables as given for one test, the others unset; the earlier values come back after.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment (const std::map<juce::String, juce::String>& values)
    {
        for (const auto* name : names)
        {
            const auto* const value = std::getenv (name);
            saved.emplace_back (value != nullptr ? std::optional<std::string> (value) : std::nullopt);
            unsetenv (name);
        }

        for (const auto& [name, value] : values)
            setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    ~ProxyEnvironment()
    {
        for (size_t i = 0; i < std::size (names); ++i)
            if (saved[i])
                setenv (names[i], saved[i]->c_str(), 1);
            else
                unsetenv (names[i]);
    }

    ProxyEnvironment (const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator= (const ProxyEnvironment&) = delete;

private:
    static constexpr const char* names[] = { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" };
    std::vector<std::optional<std::string>> saved;
};

TEST_F (UpdateRequestOverHttp, AProxyFromTheEnvironmentIsUsedAsCurlReadsIt)
{
    const juce::String document = "{\"scale-vantor\": {\"version\": \"0.5\"}}";
    const Utf8Locale locale;

    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> environment; // "PORT" stands for the proxy's port
        juce::String address;
        juce::StringArray asked;
        juce::String proxyRequest; // empty: the proxy is never contacted
        bool documentArrives;
        const char* proxyHost = "127.0.0.1";
        juce::String proxyHeader = {}; // a line the proxy is sent
    };

    const Case cases[] = {
        { "plain http through http_proxy", { { "http_proxy", "http://proxy.test:PORT" } }, "http://orvo.test:8/updates/orvo.json", { "proxy.test" }, "GET http://orvo.test:8/updates/orvo.json HTTP/1.1", true },
        { "https through HTTPS_PROXY without a scheme", { { "HTTPS_PROXY", "proxy.test:PORT" } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "CONNECT orvo.test:443 HTTP/1.1", false },
        { "https through ALL_PROXY", { { "ALL_PROXY", "http://proxy.test:PORT" }, { "http_proxy", "http://elsewhere.test:1" } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "CONNECT orvo.test:443 HTTP/1.1", false },
        { "a SOCKS proxy that is handed an address", { { "all_proxy", "socks5://proxy.test:PORT" } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "", false },
        { "a host no_proxy lists", { { "https_proxy", "http://proxy.test:PORT" }, { "no_proxy", "example.org, .test" } }, "https://orvo.test/updates/orvo.json", { "orvo.test" }, {}, false },
        { "an IPv6 literal proxy", { { "https_proxy", "http://[::1]:PORT" } }, "https://orvo.test/updates/orvo.json", {}, "CONNECT orvo.test:443 HTTP/1.1", false, "::1" },
        { "an IPv6 literal SOCKS proxy", { { "ALL_PROXY", "socks5h://[::1]:PORT" } }, "https://orvo.test/updates/orvo.json", {}, "", false, "::1" },
        { "an international site name, as curl converts it", { { "https_proxy", "http://proxy.test:PORT" } }, utf8 ("https://\xc3\xb6rvo.test/updates/orvo.json"), { "proxy.test" }, "CONNECT xn--rvo-rna.test:443 HTTP/1.1", false },
        { "UTF-8 credentials", { { "https_proxy", utf8 ("http://u:p\xc3\xa4@proxy.test:PORT") } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "CONNECT orvo.test:443 HTTP/1.1", false, "127.0.0.1", "Proxy-Authorization: Basic " + juce::Base64::toBase64 ("u:p\xc3\xa4", 5) },
        // curl reads an empty variable as one that is not set.
        { "an empty https_proxy", { { "https_proxy", "" }, { "ALL_PROXY", "http://proxy.test:PORT" } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "CONNECT orvo.test:443 HTTP/1.1", false },
        { "an address in a no_proxy range", { { "https_proxy", "http://proxy.test:PORT" }, { "no_proxy", "10.0.0.0/8,127.0.0.0/8" } }, "https://127.0.0.1:9/updates/orvo.json", {}, {}, false },
        { "a '*' among other no_proxy entries", { { "https_proxy", "http://proxy.test:PORT" }, { "no_proxy", "example.org,*" } }, "https://orvo.test/updates/orvo.json", { "proxy.test" }, "CONNECT orvo.test:443 HTTP/1.1", false },
        { "a proxy named like an FTP server", { { "https_proxy", "ftp.test:PORT" } }, "https://orvo.test/updates/orvo.json", {}, {}, false },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer proxy (LocalHttpServer::ok (document), LocalHttpServer::Pace::answerAndClose, c.proxyHost);
        std::map<juce::String, juce::String> environment;

        for (const auto& [name, value] : c.environment)
            environment[name] = value.replace ("PORT", juce::String (proxy.port()));

        ProxyEnvironment scoped (environment);
        fakeResolver::takeAsked();
        const auto text = WebUpdateFeedRequest (1000).fetch (juce::URL (c.address));

        EXPECT_EQ (text, c.documentArrives ? document.toStdString() : std::string()) << c.name;
        EXPECT_EQ (fakeResolver::takeAsked(), c.asked) << c.name;

        if (c.proxyRequest.isNotEmpty())
        {
            EXPECT_EQ (proxy.firstRequestLine(), c.proxyRequest) << c.name;
        }
        else
        {
            EXPECT_EQ (proxy.connections.load(), c.environment.begin()->second.contains ("socks") ? 1 : 0) << c.name;
        }

        if (c.proxyHeader.isNotEmpty())
        {
            EXPECT_TRUE (proxy.firstRequest().contains ("\r\n" + c.proxyHeader + "\r\n")) << c.name << ": " << proxy.firstRequest();
        }
    }
}

int entriesIn (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}

// A lookup the system's resolver never answers holds curl's thread for it, not the check: unloading
// goes on at once, a name that does answer is still found meanwhile, and when the resolver gives up
// the thread and its descriptors go too.
TEST_F (UpdateRequestOverHttp, ChecksCancelledWhileTheProxysNameStallsLeaveNothingBehind)
{
    const Utf8Locale locale;
    const juce::String document = "{\"scale-vantor\": {\"version\": \"0.5\"}}";
    LocalHttpServer answering (LocalHttpServer::ok (document));

    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> environment;
        juce::String address, stalledName;
    };

    for (const auto& c : { Case { "the proxy's name", { { "https_proxy", "http://stalled-proxy.test:3128" } }, "https://orvo.test/updates/orvo.json", "stalled-proxy.test" },
                           Case { "an international site name", {}, utf8 ("https://stalled-\xc3\xb6rvo.test/updates/orvo.json"), "xn--stalled-rvo-yfb.test" } })
    {
        ProxyEnvironment scoped (c.environment);
        FakeDesktop desktop;
        getDesktopServices().createUpdateFeedRequest = []
        { return std::make_unique<WebUpdateFeedRequest>(); };
        fakeResolver::takeAsked();

        const auto threads = entriesIn ("/proc/self/task");
        const auto descriptors = entriesIn ("/proc/self/fd");
        constexpr int checks = 40;

        for (int i = 0; i < checks; ++i)
        {
            UpdateChecks::getInstance()->start (juce::URL (c.address), productSlug, productName, productVersion);
            ASSERT_TRUE (pumpUntil ([&]
                                    { return fakeResolver::numStalled() > i; }))
                << c.name;

            const auto started = juce::Time::getMillisecondCounter();
            UpdateChecks::deleteInstance();
            EXPECT_LT (juce::Time::getMillisecondCounter() - started, 500u) << c.name;
        }

        EXPECT_EQ (fakeResolver::takeAsked(), juce::StringArray::fromTokens (juce::String::repeatedString (c.stalledName + " ", checks).trim(), " ", "")) << c.name;

        {
            // More stalled lookups than the C library's pool of lookup threads holds, and a
            // deadline well short of a resolver's time-out.
            const ProxyEnvironment direct ({});
            EXPECT_EQ (WebUpdateFeedRequest (3000).fetch (juce::URL ("http://orvo.test:" + juce::String (answering.port()) + "/updates/orvo.json")), document.toStdString()) << c.name;
            fakeResolver::takeAsked();
        }

        fakeResolver::giveUp();
        EXPECT_TRUE (pumpUntil ([&]
                                { return fakeResolver::numStalled() == 0 && entriesIn ("/proc/self/task") <= threads + 2 && entriesIn ("/proc/self/fd") <= descriptors + 2; }))
            << c.name << ": " << entriesIn ("/proc/self/task") - threads << " threads and " << entriesIn ("/proc/self/fd") - descriptors << " descriptors more";
        EXPECT_TRUE (desktop.boxes.empty()) << c.name;
    }
}

TEST_F (UpdateRequestOverHttp, RedirectsAreFollowedOnlyToHttpsWithoutUserInformation)
{
    const Utf8Locale locale;
    LocalHttpServer plain (LocalHttpServer::ok ("{\"scale-vantor\": {\"version\": \"0.5\"}}"));

    struct Case
    {
        const char* name;
        juce::String location; // "PORT" stands for the target's port
        const char* targetHost; // nullptr: the plain server
        int connections;
    };

    for (const auto& c : { Case { "to plain http", plain.address ("/updates/orvo.json").toString (true), nullptr, 0 },
                           Case { "to a path of the same plain server", "/updates/orvo.json", nullptr, 0 },
                           Case { "to https with a name and password", "https://user:pass@127.0.0.1:PORT/updates/orvo.json", "127.0.0.1", 0 },
                           Case { "to https with a name", "https://user@127.0.0.1:PORT/updates/orvo.json", "127.0.0.1", 0 },
                           Case { "to https with an empty name", "https://@127.0.0.1:PORT/updates/orvo.json", "127.0.0.1", 0 },
                           Case { "to https with the host where a name goes", "https://127.0.0.1:PORT@orvo.test/updates/orvo.json", "127.0.0.1", 0 },
                           Case { "to https", "https://127.0.0.1:PORT/updates/orvo.json", "127.0.0.1", 1 },
                           Case { "to https by name", "https://orvo.test:PORT/updates/orvo.json", "127.0.0.1", 1 },
                           Case { "to https by an international name", utf8 ("https://\xc3\xb6rvo.test:PORT/updates/orvo.json"), "127.0.0.1", 1 },
                           Case { "to https at an IPv6 literal", "https://[::1]:PORT/", "::1", 1 } })
    {
        // No TLS here: a connection shows that the redirect was followed.
        std::optional<LocalHttpServer> secure;

        if (c.targetHost != nullptr)
            secure.emplace (juce::String(), LocalHttpServer::Pace::answerAndClose, c.targetHost);

        LocalHttpServer from (LocalHttpServer::redirect (c.location.replace ("PORT", juce::String (secure ? secure->port() : 0))));
        EXPECT_EQ (WebUpdateFeedRequest (1000).fetch (from.address ("/updates/orvo.json")), std::string()) << c.name;
        EXPECT_EQ (from.connections.load(), 1) << c.name;
        EXPECT_EQ ((secure ? *secure : plain).connections.load(), c.connections) << c.name;
    }

    // User information in the first address: nothing is asked of anyone.
    const auto withUser = plain.address ("/updates/orvo.json").toString (true).replace ("http://", "http://user:pass@");
    EXPECT_EQ (WebUpdateFeedRequest (1000).fetch (juce::URL (withUser)), std::string());
    EXPECT_EQ (plain.connections.load(), 0);
}

// A listener on 127.0.0.1 whose queue of unaccepted connections is full, so that the system drops
// a further connection's opening packet and connecting waits for an answer that never comes.
struct FullBacklog
{
    FullBacklog()
    {
        sockaddr_in a {};
        listener = listenOnLoopback (0, a);
        port = ntohs (a.sin_port);

        for (auto& f : fillers)
        {
            f = socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect (f, reinterpret_cast<sockaddr*> (&a), sizeof (a));
        }
    }

    ~FullBacklog()
    {
        for (auto f : fillers)
            close (f);

        close (listener);
    }

    int listener = -1, port = 0;
    int fillers[3] {};
};

// One request stalled at one stage, built afresh for each run.
struct Stall
{
    std::unique_ptr<LocalHttpServer> server;
    std::shared_ptr<void> other;
    juce::URL address;
    std::function<bool()> reached = []
    { return true; };
};

std::vector<std::pair<const char*, std::function<Stall()>>> stalledStages()
{
    const auto atServer = [] (juce::String answer, LocalHttpServer::Pace pace, const char* scheme)
    {
        return [answer, pace, scheme]
        {
            Stall stall;
            stall.server = std::make_unique<LocalHttpServer> (answer, pace);
            stall.address = juce::URL (juce::String (scheme) + "://127.0.0.1:" + juce::String (stall.server->port()) + "/updates/orvo.json");
            stall.reached = [server = stall.server.get()]
            { return server->bytesReceived.load() > 0; };
            return stall;
        };
    };

    std::vector<std::pair<const char*, std::function<Stall()>>> stages;

    stages.emplace_back ("name lookup that never answers", []
                         {
        Stall stall;
        stall.address = juce::URL ("https://stalled.test/updates/orvo.json");
        stall.reached = [] { return fakeResolver::numStalled() > 0; };
        return stall; });

    stages.emplace_back ("connection never accepted", []
                         {
        Stall stall;
        const auto backlog = std::make_shared<FullBacklog>();
        stall.other = backlog;
        stall.address = juce::URL ("http://127.0.0.1:" + juce::String (backlog->port) + "/updates/orvo.json");
        return stall; });

    const auto padded = LocalHttpServer::ok ("{\"scale-vantor\": {\"version\": \"0.5\"}, \"pad\": \"" + juce::String::repeatedString ("x", 400) + "\"}");
    stages.emplace_back ("TLS handshake never answered", atServer ({}, LocalHttpServer::Pace::answerAndHold, "https"));
    stages.emplace_back ("request never answered", atServer ({}, LocalHttpServer::Pace::answerAndHold, "http"));
    stages.emplace_back ("body stalled midway", atServer (padded.dropLastCharacters (100), LocalHttpServer::Pace::answerAndHold, "http"));
    stages.emplace_back ("body trickling in", atServer (padded, LocalHttpServer::Pace::trickle, "http"));
    return stages;
}

TEST_F (UpdateRequestOverHttp, EveryStalledStageEndsAtTheDeadlineAndAtOnceOnShutdown)
{
    constexpr juce::uint32 deadline = 500, shutdownBound = 500;

    for (const auto& [name, makeStall] : stalledStages())
    {
        {
            const auto stall = makeStall();
            const auto started = juce::Time::getMillisecondCounter();
            EXPECT_EQ (WebUpdateFeedRequest ((int) deadline).fetch (stall.address), std::string()) << name;
            const auto elapsed = juce::Time::getMillisecondCounter() - started;
            EXPECT_GE (elapsed + 20, deadline) << name << ": failed early, so it did not stall there";
            EXPECT_LT (elapsed, 4 * deadline) << name;
        }

        const auto stall = makeStall();
        FakeDesktop desktop;
        getDesktopServices().createUpdateFeedRequest = []
        { return std::make_unique<WebUpdateFeedRequest>(); };

        UpdateChecks::getInstance()->start (stall.address, productSlug, productName, productVersion);
        ASSERT_TRUE (pumpUntil (stall.reached)) << name;
        pumpUntil ([]
                   { return false; },
                   100);

        const auto started = juce::Time::getMillisecondCounter();
        UpdateChecks::deleteInstance(); // what unloading the module or quitting does
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, shutdownBound) << name;

        pumpUntil ([]
                   { return false; },
                   100);
        EXPECT_TRUE (desktop.boxes.empty()) << name;
    }

    fakeResolver::giveUp();
}
#endif
} // namespace
