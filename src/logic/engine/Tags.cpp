#include "logic/engine/Tags.h"

#include <QLibrary>

using namespace velloran;

namespace {
using ReadTags = void (*)(const QString*, SourceTags*);
using WriteTags = bool (*)(const SourceTags*, const QString*, Failure*);

// The tag carrier beside the interpreter, loaded on first use and kept.
struct TagModule
{
    QString folder;
    ReadTags read = nullptr;
    WriteTags write = nullptr;
};

const TagModule& tagModule(const QString& folder)
{
    static TagModule module;
    if (module.folder != folder) {
        QLibrary library(folder + QStringLiteral("/libvelloran-tags"));
        module = {folder, reinterpret_cast<ReadTags>(library.resolve("velloranReadTags")),
                  reinterpret_cast<WriteTags>(library.resolve("velloranWriteTags"))};
    }
    return module;
}
} // namespace

SourceTags velloran::readOggVorbisTags(const QString& path, const QString& moduleFolder)
{
    SourceTags tags;
    if (const ReadTags read = tagModule(moduleFolder).read)
        read(&path, &tags);
    else
        tags.incomplete = true; // nothing could be read
    return tags;
}

Expected<void> velloran::writeMp3Tags(const SourceTags& tags, const QString& mp3Path,
                                      const QString& moduleFolder)
{
    const WriteTags write = tagModule(moduleFolder).write;
    if (!write)
        return Unexpected{Failure::because(FailureKind::NoModule,
                                           QString::fromLatin1(TagWriteFailure::NoModule))};
    Failure failure;
    if (!write(&tags, &mp3Path, &failure))
        return Unexpected{failure};
    return {};
}
