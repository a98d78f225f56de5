/*
 * Finds where a German word may be split by passing it to the libhyphen pattern dictionary. The
 * dictionary is loaded lazily, once per run, from the file PatternFile names, under a mutex.
 * BreakPoints first rejects short words and words with characters other than plain letters or
 * umlauts. It then keeps only the odd-marked positions that leave at least two letters on each
 * side.
 */
#include "output/Hyphenator.h"

#include <QFile>
#include <QMutex>
#include <hyphen.h>
#include <memory>
#include <vector>

namespace Hyphenator {

namespace {
HyphenDict *dictionary()
{
    // Loaded when a report first breaks a word, never at start; kept for the rest of the run.
    static QMutex *mutex = new QMutex;
    static HyphenDict *dict = nullptr;
    static bool tried = false;
    QMutexLocker lock(mutex);
    // tried ensures a missing or unreadable file is looked up only once; dict then stays null, and
    // every later call answers no break points.
    if (!tried) {
        tried = true;
        const QString file = PatternFile();
        if (QFile::exists(file))
            dict = hnj_hyphen_load(QFile::encodeName(file).constData());
    }
    return dict;
}

bool isWordLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           QStringLiteral("äöüÄÖÜß").contains(c);
}
} // namespace

QString PatternFile()
{
    const QByteArray env = qgetenv("NIVARO_HYPHEN_DIC");
    // An empty or unset environment variable falls back to the fixed system path.
    return env.isEmpty() ? QStringLiteral("/usr/share/hyphen/hyph_de_DE.dic") : QString::fromLocal8Bit(env);
}

QList<int> BreakPoints(const QString &word)
{
    QList<int> points;
    // A word of three letters cannot be split with two letters on each side, so it is answered at
    // once.
    if (word.size() < 4)
        return points;
    for (QChar c : word)
        if (!isWordLetter(c))
            return points;
    HyphenDict *dict = dictionary();
    if (!dict)
        return points;
    // The patterns are Latin-1 and lower case.
    const QByteArray latin = word.toLower().toLatin1();
    // hyphens receives one mark per letter, with room to spare beyond the word length.
    std::vector<char> hyphens(size_t(latin.size()) + 5, 0);
    char **rep = nullptr;
    int *pos = nullptr;
    int *cut = nullptr;
    if (hnj_hyphen_hyphenate2(dict, latin.constData(), int(latin.size()), hyphens.data(), nullptr, &rep, &pos, &cut) ==
        0) {
        // An odd mark at index i allows a break after letter i, i.e. at position i + 1. For an
        // 8-letter word, only positions 2 to 6 survive the two-letter rule.
        for (int i = 0; i + 1 < latin.size(); ++i)
            if ((hyphens[size_t(i)] & 1) && i + 1 >= 2 && latin.size() - (i + 1) >= 2)
                points << i + 1;
    }
    // rep, pos and cut are allocated by the library only when it uses them; rep then holds one
    // entry per letter, each released with free.
    if (rep) {
        for (int i = 0; i < latin.size(); ++i)
            free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    return points;
}

} // namespace Hyphenator
