// The compliance check of a busy farm year (1,000 fields, 10,000 records, a quarter of the fields in a nitrate
// area, every third on a soil rich in phosphate), against the farm nutrient statement of the same year.
#include "BenchMain.h"
#include "records/ComplianceCheck.h"
#include "records/NutrientStatement.h"
#include "store/DatabaseSettings.h"
#include "store/Schema.h"
#include "store/TADOModConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kFields = 1000;
// Record i goes to field 1 + i % 1000, so each field gets exactly ten records.
constexpr int kRecords = 10000;

// A temporary database built in the constructor and removed with the temporary folder. Because
// farm() keeps it static, it lasts until the process ends.
struct Farm
{
    QTemporaryDir dir;
    TADOModConnection c;
    Farm()
    {
        c.setDatenbankName(dir.filePath(QStringLiteral("compliance.mdb")));
        c.setPWD(DatabasePassword());
        c.setExclusive(true);
        // The schema is created directly, without the reference data of a program-made database.
        c.OpenNew();
        Schema::CreateFullSchema(c);
        c.Execute(QStringLiteral("INSERT INTO Betriebe (ID, Betriebsname) VALUES (2, 'Hof Süd')"));
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Betriebsgroesse, Flaeche170kg) "
                                 "VALUES (2, 2024, 5000, 5000)"));
        // Fields, crops and records all go in one transaction, committed at the end of the
        // constructor.
        TransactionScope tx(c);
        for (int p = 1; p <= kFields; ++p) {
            // p % 4 == 0 gives BewirtschaftungsAuflagen 2 and p % 3 == 0 gives P2O5_Gehalt 30
            // instead of 12: the quarter and the third named in the file's header. Groesse cycles
            // through 1 to 9, and Kultur_ID p points at the Anbau row with ID p inserted next.
            c.Execute(QStringLiteral("INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagName, Groesse, "
                                     "BewirtschaftungsAuflagen, HD_FA, HD_DNG, HD_DNG_RG, P_Methode, P2O5_Gehalt, "
                                     "P_Jahre, P2O5_EGes, Kultur_ID) VALUES (2, 2024, %1, 'Schlag %1', %2, %3, %4, 30, "
                                     "20, 1, %5, 3, 150, %1)")
                          .arg(p)
                          .arg(1 + p % 9)
                          .arg(p % 4 == 0 ? 2 : 1)
                          .arg(p % 9)
                          .arg(p % 3 == 0 ? 30 : 12));
            // Even fields have a harvest date and odd ones NULL. KulturGruppe cycles through 1 to
            // 3.
            c.Execute(
                QStringLiteral("INSERT INTO Anbau (ID, BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, "
                               "Kultur, KulturGruppe, Duengebedarf, ErnteHauptfrucht) VALUES (%1, 2, 2024, %1, 1, "
                               "224101, 'Winterweizen', %2, 180, %3)")
                    .arg(p)
                    .arg(1 + p % 3)
                    .arg(p % 2 == 0 ? QStringLiteral("'2024-07-25 00:00:00'") : QStringLiteral("NULL")));
        }
        // Every kind of input on every day of the year; a few without a date.
        for (int i = 0; i < kRecords; ++i) {
            // For i = 1234: field 235, Kategorie 5, TaVerfNr 13, date '2024-11-03'.
            const int p = 1 + i % kFields;
            const int kategorie = 1 + i % 5;
            // Every 97th record (i = 0, 97, …, 104 in all) has no date. Kategorie 3 is always
            // undated through the argument below.
            const QString date = i % 97 == 0 ? QStringLiteral("NULL")
                                             : QStringLiteral("'2024-%1-%2 00:00:00'")
                                                   .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            c.Execute(
                QStringLiteral("INSERT INTO Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Datum, Kategorie, "
                               "TaVerfNr, DngGrpNummer, Menge, NT, NH4N, TM, P, P2O5, Nges, Nverf, Pges, "
                               "N_AnrechenbarAL, N_AnrechenbarGL, Dng) VALUES "
                               "(2, 2024, %1, %1, %2, %3, %4, 1, 10, 4, 2, 8, 1, 2.29, 40, 20, 10, 2.4, 2, 'Gülle')")
                    .arg(p)
                    .arg(kategorie == 3 ? QStringLiteral("NULL") : date)
                    .arg(kategorie)
                    .arg(1 + i % 26));
        }
        tx.commit();
    }
};

Farm &farm()
{
    // Built on the first call, before the timed loop.
    static Farm f;
    return f;
}
} // namespace

// Target: below 200 ms. The counter "ratio" compares it with the farm nutrient statement of the same year.
static void BM_ComplianceCheck(benchmark::State &state)
{
    TADOModConnection &c = farm().c;
    double checkNs = 0, statementNs = 0;
    size_t findings = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Only the finding count of the last iteration is kept.
        findings = ComplianceCheck::Run(c, 2, 2024).size();
        checkNs += double(t.nsecsElapsed());
        state.PauseTiming();
        t.restart();
        // DoNotOptimize keeps the statement's result in use.
        benchmark::DoNotOptimize(
            NutrientStatement::ComputeStatement(c, 2, 2024, NutrientStatement::Scope::Gesamtbetrieb).NSumme);
        statementNs += double(t.nsecsElapsed());
        state.ResumeTiming();
    }
    state.counters["findings"] = double(findings);
    // The mean statement time per iteration in ms.
    state.counters["statement_ms"] = statementNs / 1e6 / double(state.iterations());
    // A check of 150 ms against a 100 ms statement gives 1.5. A zero statement time gives 0
    // instead of a division by zero.
    state.counters["ratio"] = statementNs > 0 ? checkNs / statementNs : 0;
}
BENCHMARK(BM_ComplianceCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // No windows are drawn here, so a core application is enough.
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
