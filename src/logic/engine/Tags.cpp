#include "logic/engine/Tags.h"

#include <QLibrary>

using namespace velloran;

namespace {
using ReadTags = void (*)(const QString*, SourceTags*);
using WriteTags = bool (*)(const SourceTags*, const QString*, QString*);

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
    if (const ReadTags read = tagModule(moduleFolder).read) {
        read(&path, &tags);
    } else {
        tags.lost << QStringLiteral("the tags (the tag module libvelloran-tags could not be "
                                    "loaded)");
        tags.incomplete = true;
    }
    return tags;
}

Expected<void> velloran::writeMp3Tags(const SourceTags& tags, const QString& mp3Path,
                                      const QString& moduleFolder)
{
    const WriteTags write = tagModule(moduleFolder).write;
    if (!write)
        return Unexpected{QString::fromLatin1(TagWriteFailure::NoModule)};
    QString reason;
    if (!write(&tags, &mp3Path, &reason))
        return Unexpected{reason};
    return {};
}
