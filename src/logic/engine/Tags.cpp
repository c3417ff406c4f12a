/*
 * Forwards tag reading and writing to the tag module's two exported functions, loaded from the
 * given folder. When a function cannot be resolved, reading reports the loader's reason as a lost
 * value and marks the tags incomplete, and writing fails with NoModule.
 */
#include "logic/engine/Tags.h"

#include <QLibrary>

using namespace velloran;

namespace {
using ReadTags = void (*)(const QString*, SourceTags*);
using WriteTags = void (*)(const SourceTags*, const QString*, SaveRecord*, Expected<void>*);

// The tag carrier beside the interpreter, loaded on first use and kept.
struct TagModule
{
    QString folder;
    ReadTags read = nullptr;
    WriteTags write = nullptr;
    QString whyNot; // the loader's reason when it could not be loaded
};

const TagModule& tagModule(const QString& folder)
{
    // Kept across calls and reloaded only when the folder changes. QLibrary's destructor does not
    // unload the library, so the resolved pointers stay usable.
    static TagModule module;
    if (module.folder != folder) {
        QLibrary library(folder + QStringLiteral("/libvelloran-tags"));
        module = {folder, reinterpret_cast<ReadTags>(library.resolve("velloranReadTags")),
                  reinterpret_cast<WriteTags>(library.resolve("velloranWriteTags")),
                  library.errorString()};
    }
    return module;
}
} // namespace

SourceTags velloran::readOggVorbisTags(const QString& path, const QString& moduleFolder)
{
    SourceTags tags;
    if (const ReadTags read = tagModule(moduleFolder).read) {
        read(&path, &tags);
    } else {
        // Calls tagModule again for the reason; the folder is the same, so nothing is reloaded.
        tags.lost << QStringLiteral("no tags were written (the tag module libvelloran-tags "
                                    "could not be loaded: %1)")
                         .arg(tagModule(moduleFolder).whyNot);
        tags.incomplete = true;
    }
    return tags;
}

Expected<void> velloran::writeMp3Tags(const SourceTags& tags, const QString& mp3Path,
                                      const QString& moduleFolder, SaveRecord* record)
{
    const WriteTags write = tagModule(moduleFolder).write;
    if (!write)
        return Unexpected{Failure::because(FailureKind::NoModule,
                                           QString::fromLatin1(TagWriteFailure::NoModule))};
    // Filled by the module, which sets either success or the reason the write failed.
    Expected<void> written;
    write(&tags, &mp3Path, record, &written);
    return written;
}
