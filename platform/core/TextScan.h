#pragma once
#include <QStringView>

#include <utility>

namespace platform {

// Scans of long UTF-16 texts that a flood of output makes on the main
// thread for every slice: many units at a time where the processor can,
// one at a time elsewhere; the answers do not depend on which.
namespace TextScan {

// How many units of the text are `unit`.
qsizetype count(QStringView text, char16_t unit);

// How many units of the text are '\n'.
inline qsizetype countNewlines(QStringView text)
{
    return count(text, u'\n');
}

// Where the text ends after its `n`th newline (the units up to and with
// it), and the newlines in that part: (end, n). A text with fewer newlines
// answers (its length, the newlines it has). n <= 0 answers (0, 0).
std::pair<qsizetype, qsizetype> afterNewlines(QStringView text, qsizetype n);

// Whether any unit of the text is one of the `count` units of `set`.
bool containsAny(QStringView text, const char16_t* set, int count);

} // namespace TextScan
} // namespace platform
