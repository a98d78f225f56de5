/*
 * Tests the fertilizer application records. It covers amounts per category, date checks per year,
 * adding records from master data, refusing bad input, legume records tied to their crop, the
 * flat-rate rule, and copying records to another field's crop. Pure functions such as
 * ComputeAmounts, DateMessage and GrazingNT are checked with plain inputs. The RecordsDb tests use
 * the connection c and the helpers input, value and count to build inputs and read stored Dung
 * rows. AddRecord checks and stores in one call and returns an id, a refusal flag and a message.
 * PrepareRecord and RecordRules, in contrast, work on an open dataset that the test edits and
 * posts itself.
 */
#include "records/ApplicationRecords.h"

#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "requirement/FieldsAndCrops.h"
#include "store/TADODataSetMod.h"

#include <gtest/gtest.h>

using namespace ApplicationRecords;

namespace {
// Builds legume inputs with fixed rates: 60 and 90 flat, and 0.5 and 0.8 per dt. The cases below
// show that the lower rate of each pair applies below a 10 % share. The arguments are the master
// number, the flat-rate flag, the share and the amount.
AmountInputs legume(int dngNummer, int pauschal, double share, double menge)
{
    AmountInputs in;
    in.kategorie = Leguminosen;
    in.legume = {dngNummer, pauschal, share, 60, 90, 0.5, 0.8, menge};
    return in;
}
} // namespace

TEST(ApplicationRecords, amountsOfEveryCategory)
{
    struct Case
    {
        const char *what;
        AmountInputs in;
        double nges, nverf, pges;
    };
    // Mineral N is 27 × 3 = 81 for both total and available N, so NH4N plays no part.
    AmountInputs mineral;
    mineral.kategorie = Mineral;
    mineral.nt = 27;
    mineral.nh4n = 5; // mineral N counts as available whatever NH4N says
    mineral.p = 0;
    mineral.menge = 3;
    // Organic: total N is 3.8 × 20 = 76, available N is 1.9 × 20 = 38, and P is 0.66 × 20 = 13.2.
    AmountInputs organic;
    organic.kategorie = Organisch;
    organic.nt = 3.8;
    organic.nh4n = 1.9;
    organic.p = 0.66;
    organic.menge = 20;
    // Other substances must give the same amounts as organic fertilizer for the same inputs.
    AmountInputs other = organic;
    other.kategorie = AndereStoffe;
    // Grazing uses animals × N per animal × days / (field size × 365). That gives 20 × 100 × 30 /
    // 1825 ≈ 32.88 for N and 20 × 10 × 30 / 1825 ≈ 3.29 for P, with no available N.
    AmountInputs grazing;
    grazing.kategorie = Beweidung;
    grazing.nt = 100;
    grazing.p = 10;
    grazing.weideTiere = 20;
    grazing.weideTage = 30;
    grazing.fieldSize = 5;
    grazing.menge = 7; // not used by grazing
    // The share is rounded to a whole number before it is compared with 10, and halves go to the
    // even neighbour: 9.5 and 10.5 become 10, 8.5 becomes 8. Number 10, in the catch-crop cases,
    // takes the lower rate whatever the share.
    const Case cases[] = {
        {"mineral 27 % x 3 dt", mineral, 81, 81, 0},
        {"organic", organic, 76, 38, 13.2},
        {"other substance", other, 76, 38, 13.2},
        {"grazing 20 x 100 x 30 d on 5 ha", grazing, 20.0 * 100 * 30 / (5 * 365), 0, 20.0 * 10 * 30 / (5 * 365)},
        {"legume per dt, share 10 %", legume(25, 0, 10, 100), 80, 0, 0},
        {"legume per dt, share 9.4 %", legume(25, 0, 9.4, 100), 50, 0, 0},
        {"legume per dt, share 9.5 % rounds to 10", legume(25, 0, 9.5, 100), 80, 0, 0},
        {"legume per dt, share 10.5 % rounds to 10", legume(25, 0, 10.5, 100), 80, 0, 0},
        {"legume per dt, share 8.5 % rounds to 8", legume(25, 0, 8.5, 100), 50, 0, 0},
        {"legume catch crop per dt ignores the share", legume(10, 0, 50, 100), 50, 0, 0},
        {"legume flat, share 10 %", legume(25, 1, 10, 0), 90, 0, 0},
        {"legume flat, share 9.4 %", legume(25, 1, 9.4, 0), 60, 0, 0},
        {"legume catch crop flat", legume(10, 1, 50, 0), 60, 0, 0},
    };
    for (const Case &c : cases) {
        const auto a = ComputeAmounts(c.in);
        // has_value is false for inputs that cannot be computed, such as the zero field size
        // below, so each case here must yield a result.
        ASSERT_TRUE(a.has_value()) << c.what;
        EXPECT_NEAR(a->nges, c.nges, 1e-9) << c.what;
        EXPECT_NEAR(a->nverf, c.nverf, 1e-9) << c.what;
        EXPECT_NEAR(a->pges, c.pges, 1e-9) << c.what;
    }
    EXPECT_NEAR(ComputeAmounts(grazing)->nges, 32.9, 0.05);
    grazing.fieldSize = 0;
    EXPECT_FALSE(ComputeAmounts(grazing).has_value()) << "no division by a zero field size";
    // The second argument is a loss in percent: 125 less 20 % is 100.
    EXPECT_DOUBLE_EQ(GrazingNT(125, 20), 100);
}

TEST(ApplicationRecords, dateMessagesByYear)
{
    struct Case
    {
        int year;
        QDate date;
        const char *message;
        bool tooEarly;
    };
    // For 2022 and 2023, a date in the following year gets the later-year message. For 2019 and
    // 2021, it gets the greater-than-year message instead. Only 2019 with a 2015 date counts as
    // too early, against the bound 2016, while 2023 with 2015 gives no message.
    const Case cases[] = {
        {2023, QDate(2024, 3, 1), "Das Datum kann nicht in einem späteren Jahr als 2023 liegen.", false},
        {2023, QDate(2023, 12, 31), "", false},
        {2023, QDate(2015, 1, 1), "", false},
        {2019, QDate(2015, 6, 1), "Das Datum kann nicht kleiner als 2016 sein.", true},
        {2019, QDate(2016, 1, 1), "", false},
        {2019, QDate(2020, 1, 1), "Das Datum kann nicht größer als 2019 sein.", false},
        {2021, QDate(2022, 1, 1), "Das Datum kann nicht größer als 2021 sein.", false},
        {2022, QDate(2023, 1, 1), "Das Datum kann nicht in einem späteren Jahr als 2022 liegen.", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateMessage(c.year, c.date), QString::fromUtf8(c.message)) << c.year << " " << c.date.year();
        EXPECT_EQ(DateTooEarly(c.year, c.date), c.tooEarly) << c.year << " " << c.date.year();
    }
    // Category 2 has a name; 7 has none and gives an empty string.
    EXPECT_EQ(CategoryName(2), QStringLiteral("organischer Dünger"));
    EXPECT_EQ(CategoryName(7), QString());
}

TEST_F(RecordsDb, addingRecordsCopiesTheMasterValuesAndComputesTheAmounts)
{
    // Master number 25 ("KAS 27") at 3 gives 27 × 3 = 81 for both N columns. The record also takes
    // the field's current crop, 101, as ProbenID.
    const AddResult mineral = AddRecord(c, input(Mineral, 25, 3));
    ASSERT_GT(mineral.id, 0) << mineral.message.toStdString();
    EXPECT_DOUBLE_EQ(value(mineral.id, "Nges").toDouble(), 81);
    EXPECT_DOUBLE_EQ(value(mineral.id, "Nverf").toDouble(), 81);
    EXPECT_EQ(value(mineral.id, "Dng").toString(), QStringLiteral("KAS 27"));
    EXPECT_EQ(value(mineral.id, "ProbenID").toInt(), 101) << "the field's current crop";
    EXPECT_EQ(value(mineral.id, "IstHerbstDuengung").toInt(), 0);

    const AddResult phosphate = AddRecord(c, input(Mineral, 30, 2));
    // Master 30 gives only P2O5 (46). P is derived by the factor 0.4364, the mass share of P in
    // P2O5, and Pges multiplies it by the amount 2.
    EXPECT_NEAR(value(phosphate.id, "P").toDouble(), 46 * 0.4364, 1e-9) << "P from a content given only as P2O5";
    EXPECT_NEAR(value(phosphate.id, "Pges").toDouble(), 2 * 46 * 0.4364, 1e-9);

    // Organic fertilizers carry the creditable N of their origin (cattle 60/50 %, pigs 70/60 %).
    struct Organic
    {
        int number;
        double nges, nverf, al, gl, p2o5;
    } organics[] = {{29, 76, 38, 2.28, 1.9, 0.66 * 2.2914}, {40, 100, 70, 3.5, 3.0, 2.2914}};
    for (const Organic &o : organics) {
        const AddResult r = AddRecord(c, input(Organisch, o.number, 20));
        ASSERT_GT(r.id, 0) << r.message.toStdString();
        EXPECT_NEAR(value(r.id, "Nges").toDouble(), o.nges, 1e-9) << o.number;
        EXPECT_NEAR(value(r.id, "Nverf").toDouble(), o.nverf, 1e-9) << o.number;
        EXPECT_DOUBLE_EQ(value(r.id, "N_AnrechenbarAL").toDouble(), o.al) << o.number;
        EXPECT_DOUBLE_EQ(value(r.id, "N_AnrechenbarGL").toDouble(), o.gl) << o.number;
        EXPECT_NEAR(value(r.id, "P2O5").toDouble(), o.p2o5, 1e-9) << o.number;
        EXPECT_EQ(value(r.id, "TaVerfNr").toInt(), o.number == 29 ? 1 : 2);
        EXPECT_GT(value(r.id, "TM").toDouble(), 0) << "picked by number: the dry matter comes along";
    }

    NewRecord grazing = input(Beweidung, 41, 0, QDate(2023, 9, 30));
    grazing.weideTiere = 20;
    grazing.weideTage = 30;
    const AddResult pasture = AddRecord(c, grazing);
    ASSERT_GT(pasture.id, 0) << pasture.message.toStdString();
    EXPECT_DOUBLE_EQ(value(pasture.id, "NT").toDouble(), 100) << "125 kg less 20 % grazing loss";
    // Nges is 20 × 100 × 30 / (5 × 365) = 32.876712, using the loss-reduced NT of 100.
    EXPECT_NEAR(value(pasture.id, "Nges").toDouble(), 32.876712, 1e-6);
    EXPECT_DOUBLE_EQ(value(pasture.id, "Nverf").toDouble(), 0);
    EXPECT_DOUBLE_EQ(value(pasture.id, "VERLUST_WEIDE").toDouble(), 20);

    const AddResult other = AddRecord(c, input(AndereStoffe, 1, 10));
    // Other substance number 1 at 10 gives 10 kg available N, and its TaVerfNr is 2, like organic
    // number 40.
    EXPECT_DOUBLE_EQ(value(other.id, "Nverf").toDouble(), 10);
    EXPECT_EQ(value(other.id, "TaVerfNr").toInt(), 2);
}

TEST_F(RecordsDb, badInputIsRefusedAndNothingIsWritten)
{
    NewRecord zeroField = input(Beweidung, 41, 0, QDate(2023, 9, 30), 3);
    zeroField.weideTiere = 20;
    zeroField.weideTage = 30;
    NewRecord tooManyDays = input(Beweidung, 41, 0);
    tooManyDays.weideTiere = 5;
    tooManyDays.weideTage = 400;
    NewRecord early = input(Mineral, 25, 3, QDate(2015, 6, 1));
    early.year = 2019;
    struct Case
    {
        const char *what;
        NewRecord in;
        const char *message;
    } cases[] = {
        {"field without crop", input(Mineral, 25, 3, QDate(2023, 4, 1), 2), "keine Kultur"},
        {"unknown field", input(Mineral, 25, 3, QDate(2023, 4, 1), 9), "gibt es im Düngejahr 2023 nicht"},
        {"negative amount", input(Mineral, 25, -1), "nicht kleiner als 0"},
        {"amount beyond the limit", input(Mineral, 25, 20000), "nicht größer als"},
        {"not chosen", input(Mineral, 31, 3), "nicht ausgewählt"},
        {"unknown number", input(Organisch, 999, 3), "nicht ausgewählt"},
        {"organic without NH4", input(Organisch, 41, 3), "kein N-Gehalt"},
        {"no date", input(Mineral, 25, 3, QDate()), "gültiges Datum"},
        {"date before the allowed years", early, "Das Datum kann nicht kleiner als 2016 sein."},
        {"grazing on a field of size 0", zeroField, "keine Größe"},
        {"grazing days beyond a year", tooManyDays, "Weidetage"},
    };
    // Each case must be refused before anything is written: refused is set, the id stays 0 and the
    // message contains the given part. count() then confirms that no Dung row exists.
    for (const Case &k : cases) {
        const AddResult r = AddRecord(c, k.in);
        EXPECT_TRUE(r.refused) << k.what;
        EXPECT_EQ(r.id, 0) << k.what;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(k.message))) << k.what << ": " << r.message.toStdString();
    }
    EXPECT_EQ(count(), 0);

    // A date in the following year only warns: the record is stored, and the later-year message is
    // returned with it.
    const AddResult late = AddRecord(c, input(Mineral, 25, 3, QDate(2024, 2, 1)));
    EXPECT_FALSE(late.refused);
    EXPECT_GT(late.id, 0) << "a date in the following year is kept";
    EXPECT_EQ(late.message, QStringLiteral("Das Datum kann nicht in einem späteren Jahr als 2023 liegen."));
}

TEST_F(RecordsDb, legumeRecordsFollowTheirCropAndCannotBeDeleted)
{
    // Makes crop 104 a legume with share 10 and the four binding rates. UpdateLegumeRecords then
    // creates its Kategorie 3 record.
    c.Execute(QStringLiteral(
        "UPDATE Anbau SET IsLegum = 1, Leguminosenanteil = 10, N_Bindung_ha = 60, N_Bindung_ha_gr10P = 90, "
        "N_Bindung_dt_FM = 0.5, N_Bindung_dt_FM_gr10P = 0.8, HauptfruchtNummer = 311101 WHERE ID = 104"));
    FieldsAndCrops::UpdateLegumeRecords(c, 104);
    const int legume = c.ScalarValue(QStringLiteral("SELECT ID FROM Dung WHERE Kategorie = 3")).toInt();
    ASSERT_GT(legume, 0);

    // The user switches to the per-dt input; the next save computes from the harvest.
    TADODataSetMod record(&c);
    record.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE ID = %1").arg(legume));
    record.Edit();
    record.FieldByName(QStringLiteral("IsLegumPauschal"))->setAsInteger(0);
    record.FieldByName(QStringLiteral("Menge"))->setAsFloat(100);
    // PrepareRecord recomputes the amounts before Post. With share 10 and 100 dt, that gives 0.8 ×
    // 100 = 80.
    EXPECT_EQ(PrepareRecord(record, 3), QString());
    record.Post();
    EXPECT_DOUBLE_EQ(value(legume, "Nges").toDouble(), 80) << "share 10 % counts as above 10";
    record.Edit();
    // Share 9.4 is below 10, so the per-dt rate 0.5 gives 50.
    record.FieldByName(QStringLiteral("Leguminosenanteil"))->setAsFloat(9.4);
    PrepareRecord(record, 3);
    record.Post();
    EXPECT_DOUBLE_EQ(value(legume, "Nges").toDouble(), 50);

    ScriptedDialogsGuard dialogs;
    // Deleting a legume record is refused without a question, and the record count stays 1.
    EXPECT_FALSE(DeleteRecord(c, legume));
    EXPECT_TRUE(dialogs->shown().empty()) << "no question for a legume record";
    EXPECT_EQ(count(), 1);

    const int mineral = AddRecord(c, input(Mineral, 25, 3)).id;
    // The scripted dialog answers no, then yes. The same question is shown both times, and only
    // the second answer deletes.
    dialogs->answer(false);
    EXPECT_FALSE(DeleteRecord(c, mineral));
    dialogs->answer(true);
    EXPECT_TRUE(DeleteRecord(c, mineral));
    EXPECT_EQ(dialogs->texts(), QStringList({QStringLiteral("Datensatz wirklich löschen?"),
                                             QStringLiteral("Datensatz wirklich löschen?")}));
    EXPECT_EQ(count(), 1);
}

TEST_F(RecordsDb, aLegumeRecordSwitchedToTheFlatRateLosesItsAmount)
{
    TADODataSetMod record(&c);
    record.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE 1 = 0"));
    record.Append();
    InitNewRecord(record, c, 2, 2024, 1, Mineral);
    record.FieldByName(QStringLiteral("Menge"))->setAsFloat(100);
    struct Step
    {
        const char *column;
        int pauschal;
        double menge; // after the rule
    };
    // RecordRules clears Menge only when the named column is IsLegumPauschal and the flag is 1.
    // The first step has flag 0 and the second names Menge, so only the third sets the amount to
    // 0.
    for (const Step &s : {Step{"IsLegumPauschal", 0, 100}, Step{"Menge", 1, 100}, Step{"IsLegumPauschal", 1, 0}}) {
        record.FieldByName(QStringLiteral("IsLegumPauschal"))->setAsInteger(s.pauschal);
        RecordRules(record, QString::fromLatin1(s.column));
        EXPECT_DOUBLE_EQ(record.FieldByName(QStringLiteral("Menge"))->AsFloat(), s.menge) << s.column << s.pauschal;
    }
    // Cancel drops the appended row, so nothing is stored.
    record.Cancel();
}

TEST_F(RecordsDb, copiesGoToTheSelectedFieldsCurrentCrop)
{
    // Nothing to copy: the remembered crop has no mineral, organic or other-substance records.
    EXPECT_EQ(CopyCropRecords(c, 2, 104, 1, 101), 0);
    EXPECT_EQ(count(), 0);

    const int kas = AddRecord(c, input(Mineral, 25, 3)).id;
    const int slurry = AddRecord(c, input(Organisch, 29, 20)).id;
    NewRecord grazing = input(Beweidung, 41, 0);
    grazing.weideTiere = 20;
    grazing.weideTage = 30;
    AddRecord(c, grazing);

    // The records are copied from crop 101 to field 4 with crop 104. The grazing record is left
    // out, so 2 of the 3 records are copied.
    EXPECT_EQ(CopyCropRecords(c, 2, 101, 4, 104), 2) << "mineral and organic, not grazing";
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Parzelle = 4 AND ProbenID = 104")).toInt(),
              2);
    const int copy = c.ScalarValue(QStringLiteral("SELECT ID FROM Dung WHERE Parzelle = 4 AND Kategorie = 2")).toInt();
    EXPECT_NE(copy, slurry);
    EXPECT_DOUBLE_EQ(value(copy, "Nges").toDouble(), 76) << "the stored amounts are copied as they are";
    EXPECT_DOUBLE_EQ(value(copy, "TM").toDouble(), 0) << "dry matter stays behind";
    // CopyRecord copies one record by id and returns 1, after which field 4 has three records.
    EXPECT_EQ(CopyRecord(c, kas, 4, 104), 1);
    EXPECT_EQ(c.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Dung WHERE Parzelle = 4")).toInt(), 3);
}

TEST_F(RecordsDb, aRecordOfTheFollowingYearsCropIsListedInBothYears)
{
    TADODataSetMod record(&c);
    record.OpenSQL(QStringLiteral("SELECT * FROM Dung WHERE 1 = 0"));
    record.Append();
    InitNewRecord(record, c, 2, 2023, 1, Mineral);
    // Crop 201 belongs to the following year, so the record started as 2023 is stored with Jahr
    // 2024.
    ASSERT_TRUE(ApplyTargetCrop(record, c, 201));
    EXPECT_EQ(ApplyMasterRow(record, c, 25, false), QString());
    record.FieldByName(QStringLiteral("Menge"))->setAsFloat(2);
    EXPECT_EQ(PrepareRecord(record, 5), QString());
    record.Post();
    EXPECT_EQ(record.FieldByName(QStringLiteral("Jahr"))->AsInteger(), 2024);
    EXPECT_FALSE(ApplyTargetCrop(record, c, 104)) << "a crop of another field";

    // RecordListQuery takes the parameters f, p and j. With j set to 2023 and then 2024, the same
    // record is listed once in each year.
    for (int year : {2023, 2024}) {
        TADODataSetMod list(&c);
        list.setCommandText(RecordListQuery());
        list.SetParam(QStringLiteral("f"), ParamType::Integer, 2);
        list.SetParam(QStringLiteral("p"), ParamType::Integer, 1);
        list.SetParam(QStringLiteral("j"), ParamType::Integer, year);
        list.Open();
        EXPECT_EQ(list.RecordCount(), 1) << year;
    }
}
