#pragma once

// What the conversion run tells the user, each text in one place.
namespace velloran::RunMessage {
inline constexpr auto Done = "Done.";
inline constexpr auto NoFiles = "No files added.";
inline constexpr auto NoFolder = "Folder does not exist. Please select another folder.";
// The output folder is there, but the system gave an error reading it.
inline constexpr auto FolderUnreadable =
    "The folder \"%1\" cannot be used: %2. Please select another folder.";
inline constexpr auto AnotherRun =
    "Another conversion is running. Please wait until it has finished.";
// The closing message's headings; %1 and %2 are counts.
inline constexpr auto FailedHeading = "%1 of %2 files could not be converted:";
inline constexpr auto RenamedHeading =
    "Saved under a new name, so that no result of this run replaced another:";
inline constexpr auto PartlyTaggedHeading = "Saved without some of their tags:";
inline constexpr auto ShortHeading = "Saved, but shorter than their source:";
inline constexpr auto LongHeading = "Saved, but longer than their source:";
// A doubtful result's line after its source; %1 and %2 are seconds.
inline constexpr auto ShortLine = "saved, but it holds %1 s of the source's %2 s";
// The same, saved beside an earlier file it must not replace: %1 its name,
// %2 and %3 seconds, %4 the earlier file's name.
inline constexpr auto BesideEarlierLine =
    "saved as %1, but it holds %2 s of the source's %3 s; the earlier %4 is kept";
} // namespace velloran::RunMessage
