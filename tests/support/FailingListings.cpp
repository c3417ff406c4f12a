/*
 * Wraps opendir at link time so that a test's fault function sees each folder about to be listed
 * and can fail it by returning an errno; zero lets the real call run.
 */
#include "support/FailingListings.h"

#include <cerrno>
#include <dirent.h>
#include <QFile>

using namespace velloran;

std::function<int(const QString& folder)> FailingListings::fault;

extern "C" {
DIR* __real_opendir(const char* name);

DIR* __wrap_opendir(const char* name)
{
    if (FailingListings::fault) {
        QString folder = QFile::decodeName(name);
        // Only trailing slashes go, and a lone "/" is kept: "/m//" becomes "/m", while "/" stays
        // "/".
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (const int error = FailingListings::fault(folder)) {
            errno = error;
            return nullptr;
        }
    }
    return __real_opendir(name);
}
}
