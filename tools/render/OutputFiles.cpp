#include "OutputFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace auralith::render
{
namespace
{
/** The system's description of an error number, in the lower case of the other messages. */
juce::String describeError (int errorNumber)
{
    auto text = juce::String (std::strerror (errorNumber));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

/** Permission bits a new file gets: what the user's umask leaves of read and write for all. */
mode_t newFileMode()
{
    static const mode_t mode = [] {
        const auto mask = ::umask (0);
        ::umask (mask);
        return (mode_t) (0666 & ~mask);
    }();
    return mode;
}

/** Paths the signal handler removes. Plain arrays and lock-free flags only: the handler may run
    at any instruction, so it must not allocate, lock or read a half-written path. A slot's path
    is complete before its flag is set and the flag is cleared before the path changes. */
constexpr int cleanupSlots = 64;
enum CleanupKind : int
{
    freeSlot = 0,
    fileSlot = 1,
    folderSlot = 2
};
char cleanupPaths[cleanupSlots][PATH_MAX];
std::atomic<int> cleanupKind[cleanupSlots];
std::atomic<int> committing { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");
/** The thread that set the handler up and creates the outputs. */
pthread_t outputThread;

extern "C" void removeTemporariesAndExit (int signalNumber)
{
    // Only the thread that creates the outputs cleans up: it holds the signals back from a file's
    // creation to its registration, which another thread could fall between. A signal that
    // reaches another thread (the framework's timer thread) is passed on to it.
    if (! pthread_equal (pthread_self(), outputThread))
    {
        pthread_kill (outputThread, signalNumber);
        return;
    }
    // While the outputs are being renamed, an interruption would leave some of them committed
    // and others not; the rename takes microseconds, so the signal is let pass.
    if (committing.load() != 0)
        return;
    for (int i = 0; i < cleanupSlots; ++i)
        if (cleanupKind[i].load() == fileSlot)
            ::unlink (cleanupPaths[i]);
    // Folders were registered from the outermost in, so the innermost goes first; rmdir removes
    // only a folder that is empty again.
    for (int i = cleanupSlots; --i >= 0;)
        if (cleanupKind[i].load() == folderSlot)
            ::rmdir (cleanupPaths[i]);
    ::_exit (128 + signalNumber);
}

int registerForCleanup (const std::string& path, CleanupKind kind)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < cleanupSlots; ++i)
    {
        if (cleanupKind[i].load() != freeSlot)
            continue;
        std::memcpy (cleanupPaths[i], path.c_str(), path.size() + 1);
        cleanupKind[i].store (kind);
        return i;
    }
    return -1;
}

void unregister (int slot)
{
    if (slot >= 0)
        cleanupKind[slot].store (freeSlot);
}

/** SIGINT and SIGTERM. */
sigset_t interruptions()
{
    sigset_t set;
    sigemptyset (&set);
    sigaddset (&set, SIGINT);
    sigaddset (&set, SIGTERM);
    return set;
}

/** Blocks SIGINT and SIGTERM for this thread, for the rest of the run. */
void blockInterruptions()
{
    const auto set = interruptions();
    pthread_sigmask (SIG_BLOCK, &set, nullptr);
}

/** Holds SIGINT and SIGTERM back on this thread while it lives: one that comes meanwhile is
    handled when it ends. Spans the creation of a file or folder and its registration for the
    cleanup, so that an interruption cannot leave it behind. */
class HeldInterruptions
{
public:
    HeldInterruptions() noexcept
    {
        const auto set = interruptions();
        pthread_sigmask (SIG_BLOCK, &set, &previous);
    }
    ~HeldInterruptions() { pthread_sigmask (SIG_SETMASK, &previous, nullptr); }
    HeldInterruptions (const HeldInterruptions&) = delete;
    HeldInterruptions& operator= (const HeldInterruptions&) = delete;

private:
    sigset_t previous;
};

/** Writes all of `data`, going on after interruptions and partial writes; 0 or an error number. */
int writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= (size_t) written;
    }
    return 0;
}
} // namespace

std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat info
    {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        return FileIdentity { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino, {} };
    if (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info) == 0)
        return FileIdentity { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino, file.getFileName().toStdString() };
    return std::nullopt;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    const auto first = identityOf (a), second = identityOf (b);
    if (first.has_value() && second.has_value())
        return *first == *second;
    return a == b;
}

juce::String unreadableReason (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info
    {};
    if (::stat (path, &info) != 0)
        return errno == ENOENT ? juce::String ("no such file") : describeError (errno);
    if (S_ISDIR (info.st_mode))
        return "it is a folder";
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";
    if (::access (path, R_OK) != 0)
        return describeError (errno);
    return {};
}

//==============================================================================
struct PendingOutputs::Entry
{
    juce::File target; ///< what the user named (messages use it)
    std::string finalPath; ///< where the file goes: the target, or the file its link points to
    std::string tempPath;
    mode_t mode = 0;
    int fd = -1;
    int slot = -1;
    int errorNumber = 0; ///< the first failed write, flush or seek

    juce::String failure (int number) const
    {
        return "cannot write " + target.getFullPathName() + ": " + describeError (number);
    }

    void remove()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
        if (! tempPath.empty())
            ::unlink (tempPath.c_str());
        tempPath.clear();
        unregister (slot);
        slot = -1;
    }
};

namespace
{
/** A buffered stream into a temporary file that remembers its first failure: a writer that
    ignores a failed write (or writes its header in its destructor) cannot hide it. */
class TemporaryFileStream final : public juce::OutputStream
{
public:
    explicit TemporaryFileStream (PendingOutputs::Entry& e) : entry (e) {}
    ~TemporaryFileStream() override { flushBuffer(); }

    void flush() override { flushBuffer(); }
    juce::int64 getPosition() override { return position + (juce::int64) used; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! flushBuffer())
            return false;
        if (::lseek (entry.fd, (off_t) newPosition, SEEK_SET) < 0)
            return fail (errno);
        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t size) override
    {
        if (entry.errorNumber != 0)
            return false;
        if (used + size > buffer.size() && ! flushBuffer())
            return false;
        if (size >= buffer.size())
        {
            if (const auto error = writeAll (entry.fd, static_cast<const char*> (data), size); error != 0)
                return fail (error);
            position += (juce::int64) size;
            return true;
        }
        std::memcpy (buffer.data() + used, data, size);
        used += size;
        return true;
    }

private:
    bool flushBuffer()
    {
        if (entry.errorNumber != 0)
            return false;
        if (used == 0)
            return true;
        const auto error = writeAll (entry.fd, buffer.data(), used);
        position += (juce::int64) used;
        used = 0;
        return error == 0 || fail (error);
    }

    bool fail (int errorNumber)
    {
        if (entry.errorNumber == 0)
            entry.errorNumber = errorNumber;
        return false;
    }

    PendingOutputs::Entry& entry;
    std::vector<char> buffer = std::vector<char> (1 << 16);
    size_t used = 0;
    juce::int64 position = 0;
};
} // namespace

PendingOutputs::PendingOutputs() = default;

PendingOutputs::~PendingOutputs()
{
    for (auto& entry : entries)
        entry->remove();
    for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder)
    {
        unregister (folder->slot);
        ::rmdir (folder->path.toRawUTF8());
    }
}

juce::String PendingOutputs::checkTarget (const juce::File& target)
{
    const auto path = target.getFullPathName();
    struct stat link
    {
    }, info {};
    if (::lstat (path.toRawUTF8(), &link) != 0)
        return {}; // a new file
    if (::stat (path.toRawUTF8(), &info) != 0)
        return "cannot write " + path + ": it is a symbolic link to nothing";
    if (S_ISDIR (info.st_mode))
        return "cannot write " + path + ": it is a folder";
    if (! S_ISREG (info.st_mode))
        return "cannot write " + path + ": it is not a regular file";
    return {};
}

std::unique_ptr<juce::OutputStream> PendingOutputs::open (const juce::File& target, juce::String& error)
{
    if (error = checkTarget (target); error.isNotEmpty())
        return nullptr;

    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->finalPath = target.getFullPathName().toStdString();
    entry->mode = newFileMode();
    struct stat info
    {};
    if (::stat (entry->finalPath.c_str(), &info) == 0)
    {
        // An existing file keeps its permissions; through a link, the file it points to is replaced.
        entry->mode = info.st_mode & 07777;
        if (char* real = ::realpath (entry->finalPath.c_str(), nullptr))
        {
            entry->finalPath = real;
            std::free (real);
        }
    }

    // A hidden name beside the target, so the final rename stays within one file system.
    const auto finalFile = juce::File (juce::String::fromUTF8 (entry->finalPath.c_str()));
    auto pattern = finalFile.getParentDirectory().getChildFile ("." + finalFile.getFileName().substring (0, 100)
                                                                + ".partial-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back (0);
    const HeldInterruptions held;
    entry->fd = ::mkstemp (name.data());
    if (entry->fd < 0)
    {
        error = entry->failure (errno);
        return nullptr;
    }
    entry->tempPath = name.data();
    entry->slot = registerForCleanup (entry->tempPath, fileSlot);
    if (entry->slot < 0)
    {
        entry->remove();
        error = "cannot write " + target.getFullPathName() + ": too many output files";
        return nullptr;
    }

    entries.push_back (std::move (entry));
    return std::make_unique<TemporaryFileStream> (*entries.back());
}

juce::String PendingOutputs::write (const juce::File& target, const void* data, size_t size)
{
    juce::String error;
    if (auto stream = open (target, error))
        stream->write (data, size);
    return error;
}

juce::String PendingOutputs::createFolder (const juce::File& folder)
{
    // The missing folders, from the outermost in.
    juce::Array<juce::File> missing;
    for (auto f = folder; ! f.isDirectory() && f != f.getParentDirectory(); f = f.getParentDirectory())
        missing.insert (0, f);

    for (const auto& f : missing)
    {
        const auto path = f.getFullPathName();
        const HeldInterruptions held;
        if (::mkdir (path.toRawUTF8(), 0777) != 0)
            return "cannot create the folder " + path + ": " + describeError (errno);
        createdFolders.push_back ({ path, registerForCleanup (path.toStdString(), folderSlot) });
    }
    return {};
}

juce::String PendingOutputs::firstFailure() const
{
    for (const auto& entry : entries)
        if (entry->errorNumber != 0)
            return entry->failure (entry->errorNumber);
    return {};
}

juce::String PendingOutputs::commit()
{
    blockInterruptions();
    committing.store (1);

    // Complete every file first: a failure here leaves all targets untouched.
    for (auto& entry : entries)
    {
        if (entry->errorNumber != 0)
            return entry->failure (entry->errorNumber);
        if (::fchmod (entry->fd, entry->mode) != 0 || ::fsync (entry->fd) != 0)
            return entry->failure (errno);
        const int fd = std::exchange (entry->fd, -1);
        if (::close (fd) != 0)
            return entry->failure (errno);
    }

    // Keep a second name of every file about to be replaced, so a failed rename can put back
    // what was there before.
    std::vector<std::string> backups;
    for (auto& entry : entries)
    {
        auto backup = entry->tempPath + ".old";
        backups.push_back (::link (entry->finalPath.c_str(), backup.c_str()) == 0 ? backup : std::string());
    }

    juce::String error;
    size_t renamed = 0;
    for (; renamed < entries.size(); ++renamed)
    {
        auto& entry = *entries[renamed];
        if (::rename (entry.tempPath.c_str(), entry.finalPath.c_str()) != 0)
        {
            error = entry.failure (errno);
            break;
        }
        entry.tempPath.clear();
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const bool undo = error.isNotEmpty() && i < renamed;
        if (undo && ! backups[i].empty())
            ::rename (backups[i].c_str(), entries[i]->finalPath.c_str());
        else if (undo)
            ::unlink (entries[i]->finalPath.c_str());
        else if (! backups[i].empty())
            ::unlink (backups[i].c_str());
    }

    if (error.isEmpty())
    {
        for (const auto& folder : createdFolders)
            unregister (folder.slot);
        createdFolders.clear();
    }
    return error;
}

void removeTemporariesOnSignals()
{
    outputThread = pthread_self();
    struct sigaction action
    {};
    action.sa_handler = removeTemporariesAndExit;
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}
} // namespace auralith::render
