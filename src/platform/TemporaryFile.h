#pragma once

#include "platform/FileHandle.h"
#include "platform/OsError.h"

#include <QByteArray>
#include <QString>

namespace velloran {

// A new file whose path is `pathPrefix` and six characters that make it
// unique, open to write; removed when it goes unless it replaced another.
class TemporaryFile final
{
public:
    explicit TemporaryFile(const QString& pathPrefix);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Why it could not be made.
    const OsError& error() const { return m_file.error(); }
    FileHandle& file() { return m_file; }
    // Flushes it to the disk, closes it and renames it over `destination`:
    // a power cut leaves the earlier file or the new one, whole.
    OsError replace(const QString& destination);

private:
    QByteArray m_path;
    FileHandle m_file;
    bool m_replaced = false;
};

} // namespace velloran
