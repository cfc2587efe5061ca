/*
 * Holds one process-wide reporter, built on first use with the stderr writer as its default;
 * setErrorReporter swaps it and returns the old one, and reportError calls it.
 */
#include "cipher/error_reporter.h"

#include <cstdio>
#include <utility>

namespace ps::cipher {
namespace {

void reportToStandardError(std::string_view text, std::string_view caption) {
    // stderr is the last resort: a failure there has nowhere else to go.
    static_cast<void>(std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                                   static_cast<int>(text.size()), text.data()));
}

ErrorReporter& installedReporter() {
    static ErrorReporter reporter = reportToStandardError;
    return reporter;
}

}  // namespace

ErrorReporter setErrorReporter(ErrorReporter reporter) {
    // An empty reporter is replaced here so the installed one is never empty, since calling an
    // empty std::function throws std::bad_function_call.
    if (!reporter) {
        reporter = reportToStandardError;
    }
    return std::exchange(installedReporter(), std::move(reporter));
}

void reportError(std::string_view text, std::string_view caption) {
    installedReporter()(text, caption);
}

}  // namespace ps::cipher
