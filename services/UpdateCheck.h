#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// The "Check for Updates..." service: a small JSON document on the maker's site lists the newest
// version of each product; the user learns the outcome in one of three message boxes, and the
// web browser does the rest.

inline const juce::String productSlug { "scale-vantor" };
inline const juce::String productName { "Orvo Scale Vantor" };
inline const juce::String productVersion { ORVO_PRODUCT_VERSION };

// What the update document says about one product; version is empty when the check failed.
struct UpdateInfo
{
    juce::String version;
    juce::String page;
};

// Handed by value from a check's thread to the message thread.
struct UpdateCheckResult
{
    UpdateInfo info;
    juce::String slug, productName, currentVersion;
};

// Addresses on the maker's site (ORVO_SITE_URL, HTTPS only).
juce::String getUpdateFeedUrl();
juce::String getDownloadPageUrl (const juce::String& slug);
juce::String getTroubleshootingUrl (const juce::String& slug);

// The slug's entry of a document that is exactly one JSON object, read from its bytes as they
// arrived. A missing or non-object entry fails, as does a "version" that is not a string of at
// most 32 printable ASCII characters beginning with a digit. A "page" that readDownloadPageAddress
// refuses gives the slug's download page; one it takes is given as it writes it.
UpdateInfo parseUpdateFeed (const std::string& document, const juce::String& slug);
UpdateInfo parseUpdateFeed (const juce::String& text, const juce::String& slug);

// The deepest nesting of brackets that parseUpdateFeed reads (deeper ends the parse: nothing is
// built for it), and the stack of a check's thread.
inline constexpr int maxUpdateDocumentDepth = 256;
inline constexpr size_t checkThreadStackBytes = 1024 * 1024;

// The dot-separated parts, each read as C's atoi reads it (limited to int's range).
juce::Array<int> parseVersion (const juce::String& text);

// Part by part, a missing part counting as 0.
bool isNewerVersion (const juce::String& latest, const juce::String& current);

// Starts one check of the product against the maker's site and returns at once; its box comes
// later on the message thread. Message thread.
void checkForUpdates (const juce::String& slug, const juce::String& name, const juce::String& currentVersion);

// Message thread: the box for a finished check, with its completion.
void showUpdateResult (const UpdateCheckResult& result);
void openUpdatePage (const juce::String& page, int result);
void openDownloadPage (const juce::String& slug, int result);

// The checks in flight, one thread each. Deleted when the program or module shuts down: that
// cancels every request and waits for its thread, and nothing of those checks is shown after.
class UpdateChecks : private juce::DeletedAtShutdown
{
public:
    ~UpdateChecks() override;

    JUCE_DECLARE_SINGLETON (UpdateChecks, false)

    // Message thread. feed is the document's address (the product always passes getUpdateFeedUrl).
    void start (const juce::URL& feed, const juce::String& slug, const juce::String& name, const juce::String& currentVersion);

    // Message thread. Threads still fetching or about to post their result.
    int getNumRunning() const;

private:
    UpdateChecks();

    class CheckThread;

    void deliver (const UpdateCheckResult& result);

    juce::OwnedArray<CheckThread> threads; // message thread
    juce::CriticalSection lock;
    bool closing = false; // written by the message thread, read by check threads; under lock

    JUCE_DECLARE_NON_COPYABLE (UpdateChecks)
};
