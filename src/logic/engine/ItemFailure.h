#pragma once

#include <QString>

namespace velloran {

// Why one item produced no MP3 at its destination.
enum class ItemFailure
{
    Unreadable,
    NotConverted,
    NotStarted,
    DestinationReadOnly,
    DestinationFolderMissing,
    DestinationWriteFailed,
    NoOutputFolder,
    WouldReplaceSource,
    NotRegularFile,
    InWorkFolder,
    DestinationFolderNotWritable,
    WorkFolderFull,
    EmptyFile,
    OggOpus,
    OggFlac,
    OggSpeex,
    NoAudio,
    TooManyChannels,
    DestinationNotAFile,
    DestinationBrokenLink,
    NotOgg,
    TagsNotWritten,
    AudioLostWithTags,
    DestinationForeignLink,
    DestinationLinkInSharedFolder,
    ToolsStopped,
    ToolsNotWritten,
    ResultUnreadable,
    NotStaged,
    StagedUnreadable,
};

// In plain words; `detail` names the folder a failure concerns, why a source
// could not be read, the number of
// channels, the room the work folder lacked, why the tags could not be
// written, the system's reason a save failed, or where a link points.
QString describe(ItemFailure failure, const QString& detail = {});

} // namespace velloran
