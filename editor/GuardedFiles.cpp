#include "editor/GuardedFiles.h"

#if JUCE_WINDOWS
#include <filesystem>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool replaceFileWithBytes (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen() || ! out.write (data, size))
            return false;

        out.flush();

        if (! out.getStatus().wasOk())
            return false;
    }

    // A short write (a full disk, a file size limit) is not always reported by the stream.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

#if JUCE_WINDOWS
// Only a regular file is opened: opening a pipe may wait for its other end, and a device may never
// end.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    std::error_code error;

    if (file == juce::File() || ! std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error)
        || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    return bytes.getSize() <= (size_t) maxBytes;
}
#else
// The path may name a pipe or a device, or be swapped for one at any moment, so the file is opened
// without waiting for a writer or for data, and the decision is taken on what was opened: a regular
// file of at most maxBytes. A "regular" file that still has no data to give (as in /proc)
// is refused rather than waited for.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    if (file == juce::File())
        return false;

    struct Descriptor
    {
        ~Descriptor()
        {
            if (value >= 0)
                close (value);
        }

        const int value;
    } opened { open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };

    const auto descriptor = opened.value;
    struct stat status
    {
    };

    // An empty file holds nothing; a kernel file that calls itself empty (/proc/kmsg) is not read.
    if (descriptor < 0 || fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size <= 0 || status.st_size > maxBytes)
        return false;

    bytes.setSize ((size_t) maxBytes + 1);
    size_t got = 0;

    while (got < bytes.getSize())
    {
        const auto n = read (descriptor, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);

        if (n == 0)
            break;

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return false;

        got += (size_t) n;
    }

    bytes.setSize (got);
    return got <= (size_t) maxBytes;
}
#endif
