#pragma once

// What the conversion run tells the user, each text in one place.
namespace velloran::RunMessage {
inline constexpr auto Done = "Done.";
inline constexpr auto NoFiles = "No files added.";
inline constexpr auto NoFolder = "Folder does not exist. Please select another folder.";
inline constexpr auto AnotherRun =
    "Another conversion is running. Please wait until it has finished.";
// The closing message's headings; %1 and %2 are counts.
inline constexpr auto FailedHeading = "%1 of %2 files could not be converted:";
inline constexpr auto RenamedHeading =
    "Saved under a new name, so that no result of this run replaced another:";
inline constexpr auto PartlyTaggedHeading = "Saved without some of their tags:";
inline constexpr auto ShortHeading = "Saved, but shorter than their source:";
// A short result's line after its source; %1 and %2 are seconds.
inline constexpr auto ShortLine = "saved, but it holds %1 s of the source's %2 s";
} // namespace velloran::RunMessage
