#pragma once

#include "platform/Expected.h"
#include "platform/FileHandle.h"

#include <QByteArray>
#include <QString>

namespace velloran {

class Environment;

// Resource ids of the tool kit, all of type "CUSTOM".
namespace ToolResource {
inline constexpr int Lame = 101;
inline constexpr int OggDec = 102;
inline constexpr int Script = 103;
} // namespace ToolResource

// The names of the work files in the work folder T.
namespace WorkFile {
inline constexpr auto Lame = "lame.exe";
inline constexpr auto OggDec = "oggdec.exe";
inline constexpr auto Script = "ogg2mp3.bat";
inline constexpr auto Source = "audio.ogg";
inline constexpr auto Sentinel = "audio.nfo";
inline constexpr auto Wave = "audio.wav";
inline constexpr auto Result = "audio.mp3";
} // namespace WorkFile

// The resource's bytes, complete and unchanged. Throws RuntimeError when there
// is no such resource.
QByteArray readResource(int id, const QString& type = QStringLiteral("CUSTOM"));

struct WorkFolder
{
    QString path; // for messages; no trailing separator
    // The folder as checked, held open: every later step goes through it.
    FileHandle folder;
    // A path that leads through the open folder, never by its name again.
    QString heldPath() const;
};

// T: a private folder "velloran" that Velloran makes for itself in TEMP, when
// TEMP names a folder the user owns that neither group nor others may write;
// otherwise one on disk in the user's cache folder ($XDG_CACHE_HOME/velloran,
// else ~/.cache/velloran); when that cannot be had, a private folder under the
// system's temporary folder. The user's own files in TEMP are never among the
// work files. Computed afresh at every call, and returned open; when no safe
// folder can be had, why, in words a person can act on.
Expected<WorkFolder> resolveWorkFolder(const Environment& environment);

// Makes a folder only its owner may use (mode 0700), or checks the one already
// there: nothing when it may be used, else why not, in plain words.
Expected<void> preparePrivateFolder(const QString& path);
// The same, with the folder that was checked left open in `opened`.
Expected<void> openPrivateFolder(const QString& path, FileHandle& opened);

// Whether a file can be made in the folder: nothing when one can, else why not,
// in plain words.
Expected<void> checkWritable(const QString& folder);

} // namespace velloran
