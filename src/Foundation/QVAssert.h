#pragma once

// Programming errors end the program with the failing condition and the source file named,
// e.g. QV_ASSERT(fraction >= 0.0, "Screens/TXScreenController").
[[noreturn]] void QVAssertionFailure(const char *condition, const char *file);

#define QV_ASSERT(condition, file) \
    ((condition) ? static_cast<void>(0) : QVAssertionFailure(#condition, file))

// For conditions whose quoted text differs from the C++ expression.
#define QV_ASSERT_TEXT(condition, text, file) \
    ((condition) ? static_cast<void>(0) : QVAssertionFailure(text, file))
