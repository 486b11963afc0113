/*
 * Prints the failed condition and file to stderr, then aborts without unwinding.
 */
#include "Foundation/QVAssert.h"

#include <cstdio>
#include <cstdlib>

void QVAssertionFailure(const char *condition, const char *file)
{
    std::fprintf(stderr, "Assertion failure: \"%s\" in %s\n", condition, file);
    std::fflush(stderr);
    std::abort();
}
