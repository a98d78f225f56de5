// Number and text helpers shared by windows, reports and exports.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

// Fixed decimals (0..8) with "," as separator; a negative number keeps its "-".
QString FormatFixed(int decimals, double x);
QString FormatFixed1(double x);
QString FormatFixed2(double x);
QString FormatFixed3(double x);
QString FormatFixed4(double x);
// Rounded to the nearest integer (ties to even).
QString FormatRounded(double x);

// Two strict readings of a number text; neither guesses the other's format, so "1.234" is never
// taken for 1234 when it came from a file, nor for 1.234 when a user typed it.
// German form, for what a user types: "," decimal comma, "." only as thousands grouping ("1.234,5").
bool ParseGermanNumber(const QString &text, double *out);
// Dot-decimal form, for files, statements and imports: "0.103", "-12.5", "1e3"; no grouping.
bool ParseDotNumber(const QString &text, double *out);

QString ToLocalDecimal(const QString &text);
QString ToDotDecimal(const QString &text);
QString FlattenLineBreaks(const QString &text);
// One line of a TAB-separated reporting file: a TAB, CR or LF inside a cell becomes a blank, so that
// every record keeps its columns and its line.
QString TabSeparatedLine(const QStringList &cells);
// The farm's EU number as it appears in file and folder names: its digits only (nothing else of a
// typed number reaches a path), left-padded with "0" to 12 characters.
QString EuNumberInFileName(const QString &euNummer);
// Export folder of a farm and year: <programFolder>/<prefix><year>/B_<EU number in file names>.
QString FarmExportFolder(const QString &programFolder, const QString &prefix, int year, const QString &euNummer);
// The message after an export run: its files lie under <programFolder>/<prefix><year> (the text
// names that folder without a closing quote).
QString ExportFinishedText(const QString &programFolder, const QString &prefix, int year);
QString PadLeft(const QString &text, int n);
QString ZeroPad(const QString &text, int n);
// DOS code page text (437/850) to the program's text; bytes not in the table count as Windows-1252.
QString OemToAnsiText(const QByteArray &dosText);
// b / a, or 0 when a is 0.
double SafeDivide(double a, double b);

// Check code of a text over its Windows-1252 bytes, leading and trailing blanks and control
// characters ignored; 0 for an empty text.
int CheckCode(const QString &text);
int CheckCodeOfBytes(const QByteArray &bytes);
inline constexpr int kCheckCodeMultiplier = 131;
inline constexpr int kCheckCodeModulus = 9999991;

// Why a name or short text cannot be stored as typed: it holds control characters (tab, line break,
// escape, bell …) or is longer than its column (maxLength; 0: no limit). caption names the input in
// the message. Empty when the text can be stored.
QString NameTextProblem(const QString &caption, const QString &text, int maxLength);

// Appends the check code of the whole file, right-aligned in 10 characters, without a line break.
// Returns false when the file cannot be read or written.
bool AppendCheckLine(const QString &fileName);
// The same on an open file (read and write).
bool AppendCheckLine(QFileDevice &file);
