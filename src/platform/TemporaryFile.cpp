#include "platform/TemporaryFile.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace velloran;

TemporaryFile::TemporaryFile(const QString& pathPrefix)
    : m_path(encodePath(pathPrefix + QStringLiteral("XXXXXX"))),
      m_file(::mkostemp(m_path.data(), O_CLOEXEC))
{
}

TemporaryFile::~TemporaryFile()
{
    m_file.close();
    if (m_file.error().failed() || m_replaced)
        return;
    ::unlink(m_path.constData());
}

OsError TemporaryFile::replace(const QString& destination)
{
    if (const OsError error = m_file.flushToDisk(); error.failed())
        return error;
    if (const OsError error = m_file.close(); error.failed())
        return error;
    if (::rename(m_path.constData(), encodePath(destination).constData()) != 0)
        return OsError::last();
    m_replaced = true;
    return {};
}
