// German syllable boundaries for breaking words in text boxes.
#pragma once

#include <QList>
#include <QString>

namespace Hyphenator {

// The pattern file: NIVARO_HYPHEN_DIC when set, else the system's German patterns.
QString PatternFile();
// Positions i (1 ≤ i < word length) at which the word may be split as word.left(i) + "-" / word.mid(i).
// Words with characters other than letters are not split; the first two letters stay together.
// Empty when no patterns are available.
QList<int> BreakPoints(const QString &word);

} // namespace Hyphenator
