// velloran-cmd SCRIPT: runs a ".bat" file in the current folder, the way the
// program's scripts expect the Windows command interpreter to run them.
#include "platform/BatchScript.h"
#include "platform/ToolGroup.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace velloran;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: velloran-cmd SCRIPT\n", stderr);
        return 2;
    }
    BatchContext context;
    // Started by the program: its work folder's lock is our descriptor 3, and
    // the tools hold it too while they live.
    constexpr int kLock = 3;
    if (followParent() && ::fcntl(kLock, F_GETFD) >= 0)
        context.sharedDescriptor = kLock;
    if (const char* path = std::getenv("PATH")) {
        context.searchPath = path;
    } else {
        char fallback[256] = {};
        ::confstr(_CS_PATH, fallback, sizeof fallback);
        context.searchPath = fallback;
    }
    return runBatchFile(argv[1], context);
}
