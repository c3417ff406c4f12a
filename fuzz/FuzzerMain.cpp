#include "fuzz/targets/FuzzTargets.h"

#include <QCoreApplication>

// One executable per body: the build names the body in VELLORAN_FUZZ_BODY.

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The program always runs with an application object, and the long loops
    // pass events through it. Qt gets its own copy of the arguments, as it may
    // take some out and libFuzzer reads them after us.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argc > 0 ? (*argv)[0] : nullptr), nullptr};
    static QCoreApplication application(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VELLORAN_FUZZ_BODY(data, size);
}
