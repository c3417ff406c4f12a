/*
 * Turns an ItemFailure into the plain-words reason shown for an item, filling in the caller's
 * detail text where a case uses one. One switch covers each enumerator: some cases add the detail
 * after a colon only when it is non-empty, some put it in as it comes, and the rest ignore it.
 */
#include "logic/engine/ItemFailure.h"

using namespace velloran;

// Every case returns directly, so the text depends only on the enumerator and the detail; a value
// outside the enumeration reaches the return after the switch and gets an empty string.
QString velloran::describe(ItemFailure failure, const QString& detail)
{
    switch (failure) {
    case ItemFailure::Unreadable:
        // With the detail "permission denied" this gives "the file could not be read: permission
        // denied"; with an empty detail the colon is left out too, so no separator dangles at the
        // end.
        return QStringLiteral("the file could not be read") +
               (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    case ItemFailure::NotConverted:
        return QStringLiteral("it could not be decoded or encoded");
    case ItemFailure::NotStarted:
        return QStringLiteral("the conversion tools could not be started");
    case ItemFailure::DestinationReadOnly:
        return QStringLiteral("the result could not be saved: the file there is read-only");
    case ItemFailure::DestinationFolderMissing:
        return QStringLiteral("the result could not be saved: the folder does not exist");
    case ItemFailure::DestinationWriteFailed:
        // An empty detail falls back to "writing failed", so the sentence always ends in a reason.
        return QStringLiteral("the result could not be saved: ") +
               (detail.isEmpty() ? QStringLiteral("writing failed") : detail);
    case ItemFailure::DestinationNotAFile:
        return QStringLiteral("the result could not be saved: something other than a file (a "
                              "folder, a pipe or a device) has its name");
    case ItemFailure::DestinationBrokenLink:
        // The detail is where the link points and goes inside the quotes; an empty detail leaves
        // the quotes empty.
        return QStringLiteral("the result could not be saved: its name is a link to \"%1\", "
                              "whose folder does not exist")
            .arg(detail);
    case ItemFailure::NoOutputFolder:
        return QStringLiteral("no output folder is selected");
    case ItemFailure::WouldReplaceSource:
        return QStringLiteral("the result would replace the source file itself");
    case ItemFailure::NotRegularFile:
        return QStringLiteral("it is not a regular file");
    case ItemFailure::InWorkFolder:
        return QStringLiteral("it lies in the work folder under a name the conversion uses");
    case ItemFailure::DestinationFolderNotWritable:
        // The folder named in the detail is appended as it comes, with no fallback text when it is
        // empty.
        return QStringLiteral("the result could not be saved: no permission to write in ") + detail;
    case ItemFailure::WorkFolderFull:
        // Same optional colon-and-detail form as Unreadable, here carrying the room the work
        // folder lacked.
        return QStringLiteral("the work folder's disk is full") +
               (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    case ItemFailure::EmptyFile:
        return QStringLiteral("it is empty (0 bytes)");
    case ItemFailure::OggOpus:
        return QStringLiteral("it is Ogg Opus, not Ogg Vorbis");
    case ItemFailure::OggFlac:
        return QStringLiteral("it is FLAC in Ogg, not Ogg Vorbis");
    case ItemFailure::OggSpeex:
        return QStringLiteral("it is Ogg Speex, not Ogg Vorbis");
    case ItemFailure::NoAudio:
        return QStringLiteral("it holds no audio");
    case ItemFailure::TooManyChannels:
        // The detail is the channel count as text: "6" yields "it has 6 channels; MP3 holds at
        // most 2".
        return QStringLiteral("it has %1 channels; MP3 holds at most 2").arg(detail);
    case ItemFailure::NotOgg:
        return QStringLiteral("it is not an Ogg file");
    case ItemFailure::TagsNotWritten:
        return QStringLiteral("the tags could not be written: ") + detail;
    case ItemFailure::AudioLostWithTags:
        return QStringLiteral("the result lost its audio when its tags were written");
    case ItemFailure::DestinationForeignLink:
        return QStringLiteral("the result could not be saved: a link of another user's stands at "
                              "its name");
    case ItemFailure::ToolsNotWritten:
        return QStringLiteral("the conversion tools could not be written to the work folder: ") +
               detail;
    case ItemFailure::ResultUnreadable:
        return QStringLiteral("the result could not be read: ") + detail;
    case ItemFailure::StagedUnreadable:
        return QStringLiteral("its copy in the work folder could not be read: ") + detail;
    case ItemFailure::NotStaged:
        // As with DestinationWriteFailed, an empty detail becomes "writing failed".
        return QStringLiteral("it could not be copied to the work folder: ") +
               (detail.isEmpty() ? QStringLiteral("writing failed") : detail);
    case ItemFailure::ToolsStopped:
        // The detail is the number of the signal that stopped the tools, placed inside the
        // parentheses.
        return QStringLiteral("the conversion tools were stopped (signal %1)").arg(detail);
    case ItemFailure::DestinationLinkInSharedFolder:
        return QStringLiteral("the result could not be saved: a link stands at its name in a "
                              "folder other users may change");
    }
    return {};
}
