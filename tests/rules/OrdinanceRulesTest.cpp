/*
 * Checks each rule of OrdinanceRules twice, once through its C++ function and once through its SQL
 * fragment. SQLite runs each fragment against a one-row table of bound values. The Evaluator binds
 * three numbers as the columns BewirtschaftungsAuflagen, Jahr and Bedarf, so each case table
 * drives both forms with the same inputs and the two answers must agree. The tests cover the year
 * regimes, the nitrate-area tests, the 20 % reduction, the phosphorus factors and the fixed group
 * lists.
 */
#include "rules/OrdinanceRules.h"

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace OrdinanceRules;

namespace {

// A throw-away in-memory database evaluating one SQL expression over a row of named values.
class Evaluator
{
public:
    // Each Evaluator owns its own in-memory database and closes it in the destructor; copying is
    // deleted, so the handle is closed exactly once.
    Evaluator() { sqlite3_open(":memory:", &m_db); }
    ~Evaluator() { sqlite3_close(m_db); }
    Evaluator(const Evaluator &) = delete;
    Evaluator &operator=(const Evaluator &) = delete;

    // The value of `expression` with the columns BewirtschaftungsAuflagen, Jahr and Bedarf set.
    double value(const QString &expression, int auflagen, int year, double bedarf = 0)
    {
        // The fragment sees the three bound parameters as columns of a one-row subquery, so it can
        // name them like table columns.
        const QByteArray sql = ("SELECT " + expression +
                                " FROM (SELECT ?1 AS BewirtschaftungsAuflagen, ?2 AS Jahr, "
                                "?3 AS Bedarf)")
                                   .toUtf8();
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sql.constData();
        // Finalizes the statement on every way out of the function, including after a failed
        // expectation.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
        sqlite3_bind_int(stmt, 1, auflagen);
        sqlite3_bind_int(stmt, 2, year);
        sqlite3_bind_double(stmt, 3, bedarf);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sql.constData();
        return sqlite3_column_double(stmt, 0);
    }
    bool holds(const QString &condition, int auflagen, int year)
    {
        // The CASE turns the condition into 1 or 0. A condition that evaluates to NULL falls to
        // ELSE and counts as false.
        return value(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition), auflagen, year) == 1;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

TEST(OrdinanceRules, yearRegimes)
{
    // 2020 is the last year of UpTo2020. The three-year limit on record dates still holds in 2021
    // and ends from 2022 onward.
    const struct
    {
        int year;
        Regime regime;
        bool threeYearRecordDates;
    } cases[] = {{2018, Regime::UpTo2020, true},
                 {2020, Regime::UpTo2020, true},
                 {2021, Regime::After2020, true},
                 {2022, Regime::After2020, false},
                 {2025, Regime::After2020, false}};
    Evaluator sql;
    for (const auto &k : cases) {
        const bool after2020 = k.regime == Regime::After2020;
        EXPECT_EQ(RegimeOf(k.year), k.regime) << k.year;
        EXPECT_EQ(HasNitrateAreaRules(k.year), after2020) << k.year;
        EXPECT_EQ(YieldLevelIsFiveYearMean(k.year), after2020) << k.year;
        // The year reaches the SQL test through the Jahr column; the first value 1 only fills
        // BewirtschaftungsAuflagen.
        EXPECT_EQ(sql.holds(SqlYearAfter2020(QStringLiteral("Jahr")), 1, k.year), after2020) << k.year;
        EXPECT_EQ(RecordDatesLimitedToThreeYearsBack(k.year), k.threeYearRecordDates) << k.year;
    }
}

TEST(OrdinanceRules, nitrateAreaTestInCodeAndSql)
{
    // Only the value 2 marks a nitrate area and only 1 is unrestricted; 0 and 3 are neither. The
    // rules apply only to 2 in a year after 2020, so 2 in 2020 is false.
    const struct
    {
        int auflagen, year;
        bool nitrateArea, unrestricted, rulesApply;
    } cases[] = {{1, 2024, false, true, false}, {2, 2024, true, false, true},   {2, 2020, true, false, false},
                 {1, 2019, false, true, false}, {0, 2024, false, false, false}, {3, 2024, false, false, false}};
    Evaluator sql;
    const QString column = QStringLiteral("BewirtschaftungsAuflagen");
    for (const auto &k : cases) {
        EXPECT_EQ(IsNitrateArea(k.auflagen), k.nitrateArea) << k.auflagen;
        EXPECT_EQ(NitrateAreaRulesApply(k.year, k.auflagen), k.rulesApply) << k.auflagen << " in " << k.year;
        EXPECT_EQ(sql.holds(SqlIsNitrateArea(column), k.auflagen, k.year), k.nitrateArea) << k.auflagen;
        EXPECT_EQ(sql.holds(SqlHasNoRestriction(column), k.auflagen, k.year), k.unrestricted) << k.auflagen;
        EXPECT_EQ(sql.holds(SqlNitrateAreaRulesApply(column, QStringLiteral("Jahr")), k.auflagen, k.year), k.rulesApply)
            << k.auflagen << " in " << k.year;
    }
    // Stored statements keep their wording.
    EXPECT_EQ(SqlNitrateAreaRulesApply(QStringLiteral("Anbau.RotesGebiet"), QStringLiteral("Anbau.Jahr")),
              QStringLiteral("Anbau.RotesGebiet = 2 AND Anbau.Jahr > 2020"));
}

TEST(OrdinanceRules, twentyPercentReductionInCodeAndSql)
{
    // Hand-calculated: 150 × 0.8 = 120, 87.5 × 0.8 = 70, 173 × 0.8 = 138.4.
    const struct
    {
        double requirement, reduced;
    } cases[] = {{150, 120}, {87.5, 70}, {173, 138.4}, {0, 0}};
    Evaluator sql;
    for (const auto &k : cases) {
        EXPECT_DOUBLE_EQ(ReducedRequirement(k.requirement), k.reduced) << k.requirement;
        // The SQL result is compared with the C++ result rather than the hand value.
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so 173 × 0.8 need not be exact in
        // binary.
        EXPECT_DOUBLE_EQ(sql.value(SqlReducedRequirement(QStringLiteral("Bedarf")), 2, 2024, k.requirement),
                         ReducedRequirement(k.requirement))
            << k.requirement;
    }
}

TEST(OrdinanceRules, phosphorusForms)
{
    // Hand-calculated: 10 kg P = 22.914 kg P2O5; 100 kg P2O5 = 43.64 kg P.
    EXPECT_DOUBLE_EQ(P2O5OfP(10), 22.914);
    EXPECT_DOUBLE_EQ(POfP2O5(100), 43.64);
    Evaluator sql;
    // The factor is appended after "Bedarf * ", so it must stand as a bare multiplicand: 10 times
    // it must equal P2O5OfP(10), which is 22.914.
    EXPECT_DOUBLE_EQ(sql.value(QStringLiteral("Bedarf * ") + SqlP2O5PerP(), 1, 2024, 10), P2O5OfP(10));
    EXPECT_DOUBLE_EQ(sql.value(QStringLiteral("Bedarf * ") + SqlPPerP2O5(), 1, 2024, 100), POfP2O5(100));
}

TEST(OrdinanceRules, ruleGroupRuns)
{
    // QList equality compares element by element, so these checks fix the order of the groups as
    // well as their members.
    EXPECT_EQ(NitrogenExportGroups(), (QList<int>{20, 50, 35, 25}));
    EXPECT_EQ(FarmYearGroups(), (QList<int>{40, 5, 10, 15, 20, 50}));
}
