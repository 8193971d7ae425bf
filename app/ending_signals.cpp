#include "ending_signals.h"

#include <signal.h>

#include "charart/output_file.h"

namespace charart::cli {

namespace {

void endWithoutTemporaryFiles(int signal)
{
    removeTemporaryFiles();
    // SA_RESETHAND restored the default action, so this ends the process
    // the way the signal would have, once the handler returns.
    raise(signal);
}

}  // namespace

void removeTemporaryFilesOnEndingSignals()
{
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = endWithoutTemporaryFiles;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace charart::cli
