/*
 * Closes standard output at the end of a run and decides whether written output was lost. On a
 * loss it prints the cause on standard error and turns a successful exit code into a failure.
 */
#include "standard_output.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "texts.h"

namespace nlt::cli {

int CloseStandardOutput(int code) {
    // Read before fclose, since a closed stream cannot be queried.
    const bool pending = __fpending(stdout) != 0;
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    const int err = errno;
    // EBADF with nothing pending: standard output was closed and never used.
    if (!failedBefore && (!closeFailed || (!pending && err == EBADF))) return code;
    std::fprintf(stderr, "nltconfig-cli: %s\n",
                 OutputLostText(closeFailed && err != 0 ? std::strerror(err) : StandardOutputErrorText()).c_str());
    return code == kExitOk ? kExitFailure : code;
}

}  // namespace nlt::cli
