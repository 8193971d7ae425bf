#pragma once

namespace charart::cli {

// A signal that ends the run (a hang-up, an interrupt, a termination, a
// closed pipe, a file grown past its limit) takes the temporary files of
// the run's outputs with it, so an interrupted run leaves every file as it
// was, and then ends the process as the signal would have. What the parent
// ignored stays ignored.
void removeTemporaryFilesOnEndingSignals();

}  // namespace charart::cli
