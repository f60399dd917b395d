#pragma once
// What zvclient says at the end, and the exit status it ends with.
#include <string>

#include "client_options.h"
#include "client_outputs.h"
#include "decode_loop.h"

// Prints the summary of a run over `listed` frames of which `asked` were to
// be decoded, and returns the exit status. A run that ended on the way gets
// one last line, the INCOMPLETE: line, in the user's language.
int SummariseClientRun(const ClientOptions &options, const DecodeTally &tally,
                       const ClientOutputs &outputs, size_t asked);

// A line on standard error, "zvclient: " first; returns `status`.
int ClientFail(const std::string &message, int status);
