/*
 * Checks the input rules of the shape sheet, which are free functions that take a column, row or
 * typed text and return a decision. The first test runs a table of keys through TypedKey, and the
 * next covers how Enter and the row buttons move the cursor. The last two test analysis date
 * parsing and the filter behind the crop choice list. None of the tests share state, so each can
 * run on its own.
 */
#include "shell/ShapeSheetInput.h"

#include "shell/ShapeImport.h"

#include <gtest/gtest.h>

using namespace ShapeImport;

namespace {
struct KeyCase
{
    int col;
    char16_t key;
    // The cell's content before the key is pressed, given as UTF-8, so a flag column can toggle
    // and Bodengruppe can refuse backspace on a filled cell.
    const char *cell;
    KeyReaction::Kind kind;
    const char *text; // SetCell
};
} // namespace

TEST(ShapeSheetInput, eachColumnTakesItsKeys)
{
    using K = KeyReaction;
    // Flags toggle: 'x' on an empty cell sets "x", while 'X', space or backspace on "x" clears it.
    // PMethode upper-cases an accepted letter, so 'd' sets "D".
    const KeyCase cases[] = {
        // numbers only
        {ColSchlagNr, u'7', "", K::Pass, ""},
        {ColSchlagNr, u'a', "", K::Refuse, ""},
        {ColAckerzahl, u'\b', "45", K::Pass, ""},
        {ColSteingehalt, u',', "", K::Refuse, ""},
        // names: letters, umlauts and a few signs, no digits
        {ColSchlagName, u'ä', "", K::Pass, ""},
        {ColSchlagName, u'ß', "", K::Pass, ""},
        {ColSchlagName, u'/', "", K::Pass, ""},
        {ColSchlagName, u'7', "", K::Refuse, ""},
        {ColSchlagName, u'#', "", K::Refuse, ""},
        // areas and contents: decimal comma and the calculator
        {ColGroesse, u',', "", K::Pass, ""},
        {ColGroesse, u'.', "", K::Refuse, ""},
        {ColGroesse, u'?', "", K::Calculator, ""},
        {ColPGehalt, u'?', "", K::Calculator, ""},
        // analysis date: digits, point, the date picker
        {ColPDatum, u'.', "", K::Pass, ""},
        {ColPDatum, u'/', "", K::Refuse, ""},
        {ColPDatum, u'?', "", K::DatePicker, ""},
        // list columns: a letter searches the list below
        {ColKultur, u'w', "", K::SearchList, ""},
        {ColKultur, u'+', "", K::Pass, ""},
        {ColKultur, u'1', "", K::Refuse, ""},
        // flags toggle
        {ColKeineBerechnung, u'x', "", K::SetCell, "x"},
        {ColNitratgebiet, u'X', "x", K::SetCell, ""},
        {ColHumus, u' ', "x", K::SetCell, ""},
        {ColSonstBeschr, u'\b', "x", K::SetCell, ""},
        {ColPhosphatgebiet, u'j', "", K::Refuse, ""},
        // single-key values
        {ColBodengruppe, u'4', "", K::SetCell, "4"},
        {ColBodengruppe, u'7', "", K::Refuse, ""},
        {ColBodengruppe, u'\b', "3", K::Refuse, ""},
        {ColPMethode, u'd', "", K::SetCell, "D"},
        {ColPMethode, u'e', "", K::Refuse, ""},
        // what came from the application is not typed over
        {ColParzelle, u'5', "", K::Refuse, ""},
        {ColFeldblock, u'a', "", K::Refuse, ""},
        {ColNutzungText, u'a', "", K::Refuse, ""},
        // control keys keep their meaning
        {ColSchlagNr, u'\t', "", K::Pass, ""},
        {ColBodengruppe, u'\x1b', "", K::Pass, ""},
    };
    // The failure message names the column and key so a broken row of the table can be found.
    for (const KeyCase &c : cases) {
        const KeyReaction r = TypedKey(c.col, QChar(c.key), QString::fromUtf8(c.cell));
        EXPECT_EQ(r.kind, c.kind) << "column " << c.col << " key " << QString(QChar(c.key)).toStdString();
        // Text is compared only for SetCell, because the other kinds carry no expected text.
        if (c.kind == K::SetCell) {
            EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << "column " << c.col;
        }
    }
    // For a list column, a letter also reports which choice list to search, whether the letter is
    // upper case ('W') or lower case ('l').
    EXPECT_EQ(TypedKey(ColVorfrucht, u'W', QString()).list, ChoiceList::Vorfrucht);
    EXPECT_EQ(TypedKey(ColZwischenfrucht, u'l', QString()).list, ChoiceList::Zwischenfrucht);
}

TEST(ShapeSheetInput, enterAndTheRowButtonsMoveThroughTheInputColumns)
{
    // Each entry maps a (column, row) to the cell expected after Enter. Parzelle and Feldblock
    // jump to SchlagNr on the same row, and PGehalt wraps to SchlagNr on the next row (5 to 6).
    const std::pair<std::pair<int, int>, std::pair<int, int>> enter[] = {
        {{ColParzelle, 5}, {ColSchlagNr, 5}},   {{ColFeldblock, 5}, {ColSchlagNr, 5}},
        {{ColSchlagNr, 5}, {ColSchlagName, 5}}, {{ColPDatum, 5}, {ColPGehalt, 5}},
        {{ColPGehalt, 5}, {ColSchlagNr, 6}},
    };
    for (const auto &[from, to] : enter)
        EXPECT_EQ(CellAfterEnter(from.first, from.second), to) << from.first << "/" << from.second;
    // PreviousRow stops at the first data row instead of going above it.
    EXPECT_EQ(PreviousRow(FirstDataRow), FirstDataRow);
    EXPECT_EQ(PreviousRow(10), 9);
    EXPECT_EQ(NextRow(FirstDataRow), 4);
    EXPECT_TRUE(IsSelectableColumn(LastInputCol));
    EXPECT_FALSE(IsSelectableColumn(ColFlikVorsatz));
    EXPECT_EQ(ColumnHint(ColBodengruppe).left(8), QStringLiteral("1 - Sand"));
}

// Two-digit years become full years, with 24 giving 2024 and 99 giving 1999. An impossible day,
// missing parts or ISO form yield no date, and value_or turns that into an invalid QDate so it can
// be compared.
TEST(ShapeSheetInput, analysisDatesReadBothYearForms)
{
    const std::pair<const char *, QDate> cases[] = {
        {"12.03.2024", QDate(2024, 3, 12)},
        {"12.03.24", QDate(2024, 3, 12)},
        {"1.3.99", QDate(1999, 3, 1)},
        {"31.02.2024", QDate()},
        {"", QDate()},
        {"..", QDate()},
        {"2024-03-12", QDate()},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(AnalysisDate(QString::fromLatin1(text)).value_or(QDate()), date) << text;
}

TEST(ShapeSheetInput, cropListOffersWhatFitsTheRow)
{
    // The wheat entry has use code "115" and a true flag, while the rye entry has "121" and false.
    const CropChoice wheatChosen{QStringLiteral("Winterweizen"), 224101, QStringLiteral("115"), true};
    const CropChoice ryeOther{QStringLiteral("Winterroggen"), 225101, QStringLiteral("121"), false};
    struct Case
    {
        KulturVorauswahl item;
        const char *useCode;
        bool keineAktuellen;
        bool wheat, rye;
    };
    // ZuInvekos with code "121" accepts only the entry with that use code. With an empty code or
    // keineAktuellen set, it falls back to the flagged entry, as NurAusgewaehlte does, and Alle
    // accepts both.
    const Case cases[] = {
        {KulturVorauswahl::ZuInvekos, "121", false, false, true}, // the row's declared use
        {KulturVorauswahl::ZuInvekos, "", false, true, false},    // no declared use: the chosen crops
        {KulturVorauswahl::ZuInvekos, "121", true, true, false},  // uses not read: the chosen crops
        {KulturVorauswahl::NurAusgewaehlte, "121", false, true, false},
        {KulturVorauswahl::Alle, "121", false, true, true},
    };
    for (const Case &c : cases) {
        const CropFilter f = CropListFilter(c.item, QString::fromLatin1(c.useCode), c.keineAktuellen);
        EXPECT_EQ(f.accepts(wheatChosen), c.wheat) << int(c.item) << " " << c.useCode;
        EXPECT_EQ(f.accepts(ryeOther), c.rye) << int(c.item) << " " << c.useCode;
    }
    // Matching ignores case, so 'W' finds "winterweizen" at index 1, and a miss returns -1.
    EXPECT_EQ(FirstStartingWith({QStringLiteral("Ackerbohne"), QStringLiteral("winterweizen")}, u'W'), 1);
    EXPECT_EQ(FirstStartingWith({QStringLiteral("Ackerbohne")}, u'z'), -1);
}
