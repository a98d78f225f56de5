// Column letters, number recognition and display form of sheet cells.
#pragma once

#include <QString>

// A … Z, AA … IV.
QString ColumnLetters(int col);
// Toolbar position text: three blanks before A1 … Z…, two before AA1 … IV….
QString CellAddressText(int col, int row);

// Removes dots used as thousands separators: all dots when the first comma stands at position 5
// or later, or, with no comma in the first four positions, when the fourth character from the end is a dot.
QString RemoveThousandsDots(const QString &text);

enum class TCellClass { Empty, WholeNumber, RealNumber, Text };

// Class of the trimmed text; *value receives the number of both number classes.
TCellClass ClassifyCell(const QString &text, double *value = nullptr);

// Reads a whole text as a finite number with commas taken as decimal points.
bool ReadDecimal(const QString &text, double *value);

// The text a cell shows: whole numbers as plain integers, real numbers with `precision` decimals
// (at most 15 significant digits) or, for precision -1, in the shortest general form.
// *rightAligned is set for numbers.
QString CellDisplayText(const QString &text, int precision, bool *rightAligned = nullptr);

// Real number in fixed-point form with "," (15 significant digits at most), or general form for -1.
QString FormatSheetNumber(double value, int precision);
