// Number and text helpers shared by windows, reports and exports.
#pragma once

#include <QByteArray>
#include <QString>

// Fixed decimals (0..8) with "," as separator; a negative number keeps its "-".
QString FormatFixed(int decimals, double x);
QString FormatFixed1(double x);
QString FormatFixed2(double x);
QString FormatFixed3(double x);
QString FormatFixed4(double x);
// Rounded to the nearest integer (ties to even).
QString FormatRounded(double x);

QString ToLocalDecimal(const QString &text);
QString ToDotDecimal(const QString &text);
QString FlattenLineBreaks(const QString &text);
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

// Appends the check code of the whole file, right-aligned in 10 characters, without a line break.
// Returns false when the file cannot be read or written.
bool AppendCheckLine(const QString &fileName);
