#pragma once

#include <JuceHeader.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace auralith::render
{
/** What a path names on disk, whatever its spelling: an existing file is its device and inode
    (symbolic links, "..", hard links and /proc paths all lead to the same one); a path that does
    not exist yet is the device and inode of the folder it would appear in, plus its name. */
struct FileIdentity
{
    std::uint64_t device = 0, inode = 0;
    std::string name; ///< empty for an existing file
    bool operator== (const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && name == other.name;
    }
};

/** The identity of `file`, or nothing when neither it nor its folder exists. */
std::optional<FileIdentity> identityOf (const juce::File& file);

/** True when both paths name the same file on disk (for paths that cannot be resolved, the same
    absolute path). */
bool sameFile (const juce::File& a, const juce::File& b);

/** Why an input file cannot be read ("it is a folder", "permission denied", ...), empty when it
    is a regular file this process may read. */
juce::String unreadableReason (const juce::File& file);

/** The output files of a run. Each is written to a temporary file beside its target (every write,
    the final flush and the close checked) and all are renamed onto their targets together at the
    end, so a run that fails or is interrupted leaves every target as it was. Only a path that does
    not exist yet or a regular file (also through a symbolic link, which is kept) can be a target. */
class PendingOutputs
{
public:
    PendingOutputs();
    /** Removes every temporary file that was not committed. */
    ~PendingOutputs();

    /** Checks that `target` can take an output; returns an error naming it, empty when it can. */
    static juce::String checkTarget (const juce::File& target);

    /** Opens a new temporary file for `target` and returns a stream into it (the stream may be
        handed to a writer that deletes it), or nullptr with the reason in `error`. */
    std::unique_ptr<juce::OutputStream> open (const juce::File& target, juce::String& error);

    /** Opens `target` and writes `data` into it; returns an error, empty on success. */
    juce::String write (const juce::File& target, const void* data, size_t size);

    /** Creates `folder` and the folders above it that are missing; folders created here are
        removed again when the run fails or is interrupted. Returns an error, empty on success. */
    juce::String createFolder (const juce::File& folder);

    /** The first failed write among the open files, naming its target; empty when none failed. */
    juce::String firstFailure() const;

    /** Completes every temporary file and renames them onto their targets. On a failure nothing
        is renamed and the error names the target; returns empty on success. SIGINT and SIGTERM
        stay blocked from here on, so the outputs are never left half committed. */
    juce::String commit();

    struct Entry;

private:
    std::vector<std::unique_ptr<Entry>> entries;
    struct CreatedFolder
    {
        juce::String path;
        int slot; ///< its place among the paths the signal handler removes, or -1
    };
    std::vector<CreatedFolder> createdFolders;

    JUCE_DECLARE_NON_COPYABLE (PendingOutputs)
};

/** Makes SIGINT and SIGTERM remove the temporary files of every PendingOutputs (and the folders
    it created, when empty again) and end the program with 130 or 143. Called from the thread that
    creates the outputs, which then handles the signals that reach other threads too. */
void removeTemporariesOnSignals();
} // namespace auralith::render
