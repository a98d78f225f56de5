/*
 * Exercises the dataset, command and connection layer against a throwaway database from
 * TempDatabase. It covers editing states and how they change, text-to-number and date conversion,
 * filters, Locate and resorting, event order and blocked re-entry, calculated fields, parameters,
 * change signals, table-backed datasets, cascading deletes and table change notices. Each test
 * builds its own TempDatabase, so rows added in one test are not seen by another. Many checks read
 * the table back through a second dataset or a scalar query, so they show what was written, not
 * only what the buffer holds.
 */
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "store/DatabaseError.h"
#include "store/TADODataSetMod.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Inserts a farm row with the given key and name as bound parameters; SitzOrt is always 'Ort' and
// the other columns take the table's defaults.
void addFarm(TADOModConnection &c, int id, const QString &name)
{
    c.Execute(QStringLiteral("insert into Betriebe (ID, Betriebsname, SitzOrt) values (:id, :n, 'Ort')"),
              {{QStringLiteral(":id"), id}, {QStringLiteral(":n"), name}});
}
} // namespace

TEST(DataSet, editPostCancelAppendDeleteRoundTrips)
{
    TempDatabase db;
    TADODataSetMod ds(&db.connection());
    // Only rows above ID 1 are read; a fresh database has none, so the Append below creates the
    // first.
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1 order by ID"));
    EXPECT_TRUE(ds.IsEmpty());

    // The apostrophe and the semicolon would cut a statement that had the value pasted into its
    // text; the equality check on the second dataset shows the value arrives whole.
    const QString tricky = QStringLiteral("Müller's Hof; Nord");
    ds.Append();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(tricky);
    ds.Post();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    // Post loads the key assigned by the table into the buffer, so ID can be read straight after
    // it.
    const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_GT(id, 1);
    // Defaults come back from the table after the insert.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Bundesland"))->AsInteger(), 0);
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("SitzOrt"))->IsNull());

    ds.Edit();
    ds.FieldByName(QStringLiteral("SitzOrt"))->setAsString(QStringLiteral("Weißenfels"));
    // Cancel drops the typed place and restores the posted row, whose SitzOrt default reads as an
    // empty string although it is not NULL.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SitzOrt"))->AsString(), QString());

    ds.Edit();
    ds.FieldByName(QStringLiteral("SitzOrt"))->setAsString(QStringLiteral("Weißenfels"));
    // A text assigned to the integer BKR field is converted; the check dataset reads it back as
    // 104.
    ds.FieldByName(QStringLiteral("BKR"))->setAsString(QStringLiteral("104"));
    ds.Post();

    // A second dataset reads the row fresh from the table, so these checks see what Post wrote and
    // not the first dataset's buffer.
    TADODataSetMod check(&db.connection());
    check.OpenSQL(QStringLiteral("select * from Betriebe where ID = ") + QString::number(id));
    ASSERT_EQ(check.RecordCount(), 1);
    EXPECT_EQ(check.FieldByName(QStringLiteral("Betriebsname"))->AsString(), tricky);
    EXPECT_EQ(check.FieldByName(QStringLiteral("SitzOrt"))->AsString(), QStringLiteral("Weißenfels"));
    EXPECT_EQ(check.FieldByName(QStringLiteral("BKR"))->AsInteger(), 104);

    // Deleting the only row empties the dataset and also removes the row from the table.
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_FALSE(db.connection().RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("ID > 1")));
}

TEST(DataSet, insertCancelAndStateRules)
{
    TempDatabase db;
    addFarm(db.connection(), 2, QStringLiteral("A"));
    addFarm(db.connection(), 3, QStringLiteral("B"));
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1 order by ID"));
    ds.Last();
    // In Browse state a field refuses assignment; Edit, Insert or Append must come first.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("x")), EDatabaseError);
    // Insert on the last of two rows puts the new row at the current position: three rows, the new
    // one at RecNo 2 and B pushed to 3.
    ds.Insert();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    // Cancel removes the unposted row and the dataset returns to B, the row it was on before.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("B"));
    // Moving posts a pending edit.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("B2"));
    // First posts the pending edit before it moves, so the state is Browse and B2 is already in
    // the table.
    ds.First();
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_TRUE(
        db.connection().RecordExists(QStringLiteral("Betriebe"), QString(), QStringLiteral("Betriebsname = 'B2'")));
    // Wrong values are refused with a German message and the buffer keeps its value.
    ds.Edit();
    EXPECT_THROW(ds.FieldByName(QStringLiteral("BKR"))->setAsString(QStringLiteral("abc")), EDatabaseError);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("BKR"))->setAsInteger(70000), EDatabaseError);
    // The over-long name is accepted into the buffer; the refusal comes only at Post, which throws
    // and leaves the dataset in Edit so the entry can be corrected.
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QString(81, QLatin1Char('x')));
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    ds.Cancel();
}

// A user's text is German ("1.234,5"); a value from a file or statement is dot-decimal ("0.103").
// Neither path guesses the other's form: a text foreign to the path is refused, never scaled.
TEST(DataSet, numberTextsHaveOneFormPerPath)
{
    TempDatabase db;
    ASSERT_TRUE(
        db.connection().ExecSQL(QStringLiteral("create table Zahlen (ID integer primary key, X FLOAT, N INTEGER)")));
    ASSERT_TRUE(db.connection().ExecSQL(QStringLiteral("insert into Zahlen (ID, X, N) values (1, 7, 7)")));
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from Zahlen"));
    ds.Edit();
    TField *x = ds.FieldByName(QStringLiteral("X"));
    TField *n = ds.FieldByName(QStringLiteral("N"));

    // One case per input text: the expected value on the German path and on the dot path; an empty
    // optional means that path must refuse the text.
    struct Case
    {
        const char *text;
        std::optional<double> german; // setAsString
        std::optional<double> dot;    // setValue
    };
    // Marks the cases that must give NULL; none of the texts parses to this value.
    const double kNull = -99999; // the empty text stores NULL
    // Worked cases: "1.234" is 1234 on the German path, where the dot groups thousands, but 1.234
    // on the dot path. The German path refuses "0.103" and "12.5". The dot path refuses "1.234,5"
    // and "-0,5" because they carry a comma.
    const Case cases[] = {
        {"0.103", std::nullopt, 0.103},    {"1.234", 1234.0, 1.234},     {"12.5", std::nullopt, 12.5},
        {"1.234,5", 1234.5, std::nullopt}, {"-0,5", -0.5, std::nullopt}, {"", kNull, kNull},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        for (const bool german : {true, false}) {
            SCOPED_TRACE(std::string(c.text) + (german ? " (German)" : " (dot)"));
            const std::optional<double> expected = german ? c.german : c.dot;
            // Resetting to 7 before each case lets a refused assignment be checked for leaving the
            // previous value in place.
            x->setAsFloat(7);
            // setAsString is the user's entry path; setValue is the path for values from files and
            // statements.
            auto assign = [&] { german ? x->setAsString(text) : x->setValue(QVariant(text)); };
            if (!expected) {
                EXPECT_THROW(assign(), EDatabaseError);
                EXPECT_DOUBLE_EQ(x->AsFloat(), 7); // the value before stays
            } else if (*expected == kNull) {
                assign();
                EXPECT_TRUE(x->IsNull());
            } else {
                assign();
                EXPECT_DOUBLE_EQ(x->AsFloat(), *expected);
            }
        }
    }
    // Whole numbers follow the same two paths.
    n->setAsString(QStringLiteral("1.234"));
    EXPECT_EQ(n->AsInteger(), 1234);
    n->setValue(QStringLiteral("1234"));
    EXPECT_EQ(n->AsInteger(), 1234);
    // On the integer field the dot path refuses "1.234", which it reads as 1.234 on the float
    // field. The German path refuses "0.103" just as it does there.
    EXPECT_THROW(n->setValue(QStringLiteral("1.234")), EDatabaseError);
    EXPECT_THROW(n->setAsString(QStringLiteral("0.103")), EDatabaseError);

    // A number stored as text by a statement reads dot-decimal.
    ds.Cancel();
    // The update writes the number as quoted text; after Requery the field still reads it
    // dot-decimal as 0.103, not as German grouping.
    ASSERT_TRUE(db.connection().ExecSQL(QStringLiteral("update Zahlen set X = '0.103'")));
    ds.Requery();
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("X"))->AsFloat(), 0.103);
}

TEST(DataSet, helpers)
{
    TempDatabase db;
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    // With no current row, EditOrInsert starts an insert.
    EditOrInsert(ds);
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("Neu"));
    EnsureEditing(ds); // posts the insert, then edits
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    PostIfEditing(ds);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    // With a current row, EditOrAppend edits it instead of appending.
    ds.EditOrAppend();
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    CancelIfEditing(ds);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QString(100, QLatin1Char('y')));
    PostQuiet(ds); // fails silently
    // PostQuiet swallows the refusal of the too-long name, and the dataset stays in Edit as after
    // a failed Post.
    EXPECT_EQ(ds.State(), DataSetState::Edit);
}

TEST(DataSet, tableWithoutKeyIsWrittenByItsValues)
{
    TempDatabase db;
    TADODataSetMod merk(&db.connection());
    // Post must find the row to change by its old values, since the test's table has no key; Merk
    // already holds a row, which is why Edit works without Append.
    merk.OpenSQL(QStringLiteral("select * from Merk"));
    merk.Edit();
    merk.FieldByName(QStringLiteral("FN"))->setAsInteger(4711);
    merk.FieldByName(QStringLiteral("Geschlossen"))->setAsDateTime(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    merk.Post();
    // Date-times are stored as year-month-day text with a space before the time; after Requery,
    // AsString shows them in day.month.year form.
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select FN from Merk")).toInt(), 4711);
    EXPECT_EQ(db.connection().ScalarValue(QStringLiteral("select Geschlossen from Merk")).toString(),
              QStringLiteral("2026-12-13 09:30:00"));
    merk.Requery();
    EXPECT_EQ(merk.FieldByName(QStringLiteral("Geschlossen"))->AsString(), QStringLiteral("13.12.2026 09:30:00"));
    // Jahr was not touched, so its stored value survives the write by values.
    EXPECT_EQ(merk.FieldByName(QStringLiteral("Jahr"))->AsInteger(), 2021);
}

TEST(DataSet, filterLocateAndResort)
{
    TempDatabase db;
    auto &c = db.connection();
    c.Execute(QStringLiteral("insert into S_Orte (BLCODE, ORT, OrtsNr, OrtsteilNr) values "
                             "(12, 'Zossen', 1234, 1234000), (12, 'Zossen OT Wünsdorf', 1234, 1234001), "
                             "(12, 'Beelitz', 1300, 1300000), (15, 'Halle', 2000, 2000000)"));
    TADODataSetMod ds(&c);
    ds.OpenSQL(QStringLiteral("select * from S_Orte where BLCODE = 12 order by ORT"));
    // CommandTextBasis is the command text with the trailing order by clause cut off; setSortField
    // later appends its own clause to it.
    EXPECT_EQ(ds.CommandTextBasis(), QStringLiteral("select * from S_Orte where BLCODE = 12"));
    ds.setFilter(QStringLiteral("OrtsNr = 1234"));
    EXPECT_EQ(ds.RecordCount(), 3) << "a filter only applies when Filtered is on";
    ds.setFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 2);
    // ORT = 'zossen' matches 'Zossen', so filter comparisons ignore case. Zossen qualifies by name
    // and Wünsdorf by OrtsteilNr 1234001, which gives 2.
    ds.setFilter(QStringLiteral("OrtsNr = 1234 and (ORT = 'zossen' or OrtsteilNr >= 1234001)"));
    EXPECT_EQ(ds.RecordCount(), 2);
    // A trailing * makes a prefix match, so both Zossen rows are excluded and only Beelitz is
    // left.
    ds.setFilter(QStringLiteral("not ORT = 'Zossen*'"));
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ORT"))->AsString(), QStringLiteral("Beelitz"));
    // A filter that names an unknown column is refused when it is set, not later when rows are
    // read.
    EXPECT_THROW(ds.setFilter(QStringLiteral("Unbekannt = 1")), EDatabaseError);
    ds.setFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 3);

    // With both options on, the lower-case prefix "zossen ot" finds "Zossen OT Wünsdorf".
    EXPECT_TRUE(ds.Locate(QStringLiteral("ORT"), {QStringLiteral("zossen ot")}, {true, true}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OrtsteilNr"))->AsInteger(), 1234001);
    // Halle has BLCODE 15 and lies outside the query, so Locate finds nothing.
    EXPECT_FALSE(ds.Locate(QStringLiteral("ORT"), {QStringLiteral("Halle")}));
    // Several fields are named with semicolons and matched against values in the same order. In
    // ORT order Beelitz is row 1, so the plain Zossen row is RecNo 2.
    EXPECT_TRUE(ds.Locate(QStringLiteral("OrtsNr;OrtsteilNr"), {1234, 1234000}));
    EXPECT_EQ(ds.RecNo(), 2);

    // setSortField rebuilds the command text from the basis with an order by on that field and
    // re-reads the rows.
    ds.setSortField(ds.FieldByName(QStringLiteral("OrtsteilNr")));
    EXPECT_EQ(ds.CommandText(), QStringLiteral("select * from S_Orte where BLCODE = 12 order by OrtsteilNr"));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OrtsteilNr"))->AsInteger(), 1234000);
    EXPECT_EQ(ds.SortField()->FieldName(), QStringLiteral("OrtsteilNr"));
}

TEST(DataSet, commandTextBasisKeepsTheTextBeforeOrderBy)
{
    TempDatabase db;
    TADODataSetMod ds(&db.connection());
    ds.setCommandTextBasis(QStringLiteral("select * from Schlag where Jahr = 2024 order by Parzelle"));
    EXPECT_EQ(ds.CommandTextBasis(), QStringLiteral("select * from Schlag where Jahr = 2024"));
    // This text, whose clause is upper-case and has no where before it, is kept whole as the
    // basis.
    ds.setCommandTextBasis(QStringLiteral("select * from Schlag ORDER BY Parzelle"));
    EXPECT_EQ(ds.CommandTextBasis(), QStringLiteral("select * from Schlag ORDER BY Parzelle"));
    ds.setCommandTextBasis(QStringLiteral("select * from Schlag where Jahr = 2024 order by Parzelle"));
    ds.setCommandText(ds.CommandTextBasis());
    ds.Open();
    // Sorting replaces the original order by Parzelle instead of adding a second clause.
    ds.setSortField(ds.FieldByName(QStringLiteral("FA_NR")));
    EXPECT_EQ(ds.CommandText(), QStringLiteral("select * from Schlag where Jahr = 2024 order by FA_NR"));
}

TEST(DataSet, eventsFireInOrder)
{
    TempDatabase db;
    addFarm(db.connection(), 2, QStringLiteral("A"));
    TADODataSetMod ds(&db.connection());
    QStringList log;
    // Builds a handler that appends its name to log, so the test can compare the order of the
    // calls.
    auto logger = [&log](const char *name) {
        return [&log, name](TADODataSetMod &) { log << QString::fromLatin1(name); };
    };
    ds.AfterOpen = logger("AfterOpen");
    ds.BeforeScroll = logger("BeforeScroll");
    ds.AfterScroll = logger("AfterScroll");
    ds.BeforeInsert = logger("BeforeInsert");
    ds.AfterInsert = logger("AfterInsert");
    ds.OnNewRecord = [&log](TADODataSetMod &d) {
        log << QStringLiteral("OnNewRecord");
        d.FieldByName(QStringLiteral("Bundesland"))->setAsInteger(12);
    };
    ds.BeforePost = logger("BeforePost");
    ds.AfterPost = logger("AfterPost");
    ds.BeforeDelete = logger("BeforeDelete");
    ds.AfterDelete = logger("AfterDelete");
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1"));
    // Opening fires AfterOpen and then AfterScroll for the first row.
    EXPECT_EQ(log, QStringList({"AfterOpen", "AfterScroll"}));
    log.clear();
    ds.Append();
    // Values set in OnNewRecord count as defaults, so Modified stays false until a field is set
    // afterwards.
    EXPECT_FALSE(ds.Modified()) << "values of OnNewRecord are defaults";
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("B"));
    // First, with an insert pending, posts the insert before scrolling, as the second half of the
    // log below shows.
    ds.First();
    EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    // The Bundesland value from OnNewRecord was written with the new row.
    EXPECT_EQ(
        db.connection().ScalarValue(QStringLiteral("select Bundesland from Betriebe where Betriebsname = 'B'")).toInt(),
        12);
    log.clear();
    ds.Delete();
    EXPECT_EQ(log, QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    // A BeforePost that aborts keeps the row in edit state.
    ds.BeforePost = [](TADODataSetMod &) { throw EAbort(); };
    ds.Edit();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("C"));
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), DataSetState::Edit);
}

// A handler that re-reads, locates and posts its own dataset (what a window does after saving a row, and
// what a data-aware control does when the re-read shows it a row in editing) runs once per user's save
// instead of calling itself without end.
TEST(DataSet, handlersDoNotReEnterThemselves)
{
    TempDatabase db;
    addFarm(db.connection(), 2, QStringLiteral("Hof"));
    addFarm(db.connection(), 3, QStringLiteral("Nachbar"));
    TADODataSetMod ds(&db.connection());
    ds.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1 order by ID"));
    // depth counts how deeply AfterPost is nested, so deepest shows whether the handler was ever
    // entered from inside itself.
    int afterPost = 0, afterScroll = 0, depth = 0, deepest = 0;
    // The handler re-reads, returns to its row, edits and moves, and the move posts again. That
    // inner post must not call AfterPost, or the handler would keep calling itself.
    ds.AfterPost = [&](TADODataSetMod &d) {
        ++afterPost;
        deepest = std::max(deepest, ++depth);
        const int id = d.FieldByName(QStringLiteral("ID"))->AsInteger();
        d.Requery();
        d.Locate(QStringLiteral("ID"), {id});
        d.Edit();
        d.FieldByName(QStringLiteral("SitzOrt"))->setAsString(QStringLiteral("Nach dem Speichern"));
        d.Locate(QStringLiteral("ID"), {id}); // posts the edit again
        --depth;
    };
    // On reaching ID 3 the handler moves again with First; that inner move runs but fires no
    // AfterScroll of its own, as the count of 1 below shows.
    ds.AfterScroll = [&](TADODataSetMod &d) {
        ++afterScroll;
        if (d.FieldByName(QStringLiteral("ID"))->AsInteger() == 3)
            d.First(); // moves again from inside the move
    };
    ds.Edit();
    ds.FieldByName(QStringLiteral("Betriebsname"))->setAsString(QStringLiteral("Hof Süd"));
    ds.Post();
    EXPECT_EQ(afterPost, 1);
    // The post inside the handler did not re-enter it, so depth never rose above 1.
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    // Both the user's name and the place written by the handler reached the table.
    EXPECT_EQ(db.connection()
                  .ScalarValue(QStringLiteral("select Betriebsname || '/' || SitzOrt from Betriebe where ID = 2"))
                  .toString(),
              QStringLiteral("Hof Süd/Nach dem Speichern"));
    afterScroll = 0;
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "the handler's own move is done";
    EXPECT_EQ(afterScroll, 1);
    // The next save runs the handler again.
    ds.Edit();
    ds.FieldByName(QStringLiteral("BKR"))->setAsInteger(104);
    ds.Post();
    // Once the outer Post returns, the handler is no longer blocked, so a later save runs it
    // again.
    EXPECT_EQ(afterPost, 2);
}

TEST(DataSet, calculatedFieldsParamsAndNotifications)
{
    TempDatabase db;
    auto &c = db.connection();
    addFarm(c, 2, QStringLiteral("A"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr, Ackerland, Gruenland) values "
                             "(2, 2024, 10.5, 2.25), (2, 2025, 1, 1)"));
    TADODataSetMod ds(&c);
    // LF has no column in the table; OnCalcFields fills it for each row from Ackerland and
    // Gruenland.
    TField *lf = ds.AddCalculatedField(QStringLiteral("LF"), FieldType::Float);
    ds.OnCalcFields = [](TADODataSetMod &d) {
        d.FieldByName(QStringLiteral("LF"))
            ->setAsFloat(d.FieldByName(QStringLiteral("Ackerland"))->AsFloat() +
                         d.FieldByName(QStringLiteral("Gruenland"))->AsFloat());
    };
    ds.setCommandText(
        QStringLiteral("select * from DuengeJahr where BetriebsNr = :BetriebsNr and Duengejahr >= :Jahr"));
    // A parameter name that the command text does not contain is refused.
    EXPECT_THROW(ds.SetParam(QStringLiteral("Fehlt"), ParamType::Integer, 1), EDatabaseError);
    // Spaces around the parameter name are ignored.
    ds.SetParam(QStringLiteral(" BetriebsNr "), ParamType::Integer, 2);
    ds.SetParam(QStringLiteral("Jahr"), ParamType::SmallInt, 2024);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    // The first row is the 2024 year: 10.5 + 2.25 = 12.75, shown as text with a German decimal
    // comma.
    EXPECT_DOUBLE_EQ(lf->AsFloat(), 12.75);
    EXPECT_EQ(lf->AsString(), QStringLiteral("12,75"));

    QSignalSpy changed(&ds, &TADODataSetMod::rowChanged);
    QSignalSpy reset(&ds, &TADODataSetMod::dataReset);
    ds.Edit();
    // Setting a field reruns OnCalcFields at once: 10.5 + 3.5 = 14, and rowChanged fires once for
    // the edit.
    ds.FieldByName(QStringLiteral("Gruenland"))->setAsString(QStringLiteral("3,5"));
    EXPECT_DOUBLE_EQ(lf->AsFloat(), 14.0);
    EXPECT_EQ(changed.count(), 1);
    ds.Post();
    EXPECT_DOUBLE_EQ(
        c.ScalarValue(QStringLiteral("select Gruenland from DuengeJahr where Duengejahr = 2024")).toDouble(), 3.5);

    // While controls are disabled, moves send no dataReset; EnableControls then sends one reset
    // for the whole run.
    ds.DisableControls();
    ds.First();
    while (!ds.Eof())
        ds.Next();
    EXPECT_EQ(reset.count(), 0);
    ds.EnableControls();
    EXPECT_EQ(reset.count(), 1);
    // Next past the last of the two rows sets Eof but leaves the current row on the last one.
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(DataSet, tableDataSetBuildsItsQuery)
{
    TempDatabase db;
    TADOModDataSet ds(&db.connection());
    // Setting the table name builds the command text.
    ds.setTabellenName(QStringLiteral("GLBoden"));
    EXPECT_EQ(ds.CommandText(), QStringLiteral("select * from GLBoden;"));
    // Ladezahl caps the rows loaded: 2 of the table's 6.
    ds.setLadezahl(2);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    // Setting Ladezahl to 0 on an open dataset re-reads it without closing it, which gives all 6
    // rows.
    ds.setLadezahl(0);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 6);

    TADOCommandMod cmd(&db.connection());
    cmd.setCommandText(QStringLiteral("update Betriebe set Bundesland = :BL"));
    // Commands take parameters the same way datasets do.
    cmd.SetParam(QStringLiteral("BL"), ParamType::Integer, 12);
    EXPECT_EQ(cmd.Execute(), 1);
}

TEST(Cascades, deletingAFarmOrAYearRemovesWhatBelongsToIt)
{
    TempDatabase db;
    auto &c = db.connection();
    // Farms 2 and 3 each get two years, each year with a field, a crop and a dung row, plus one
    // crop and one substance entry per farm.
    for (int farm : {2, 3}) {
        addFarm(c, farm, QStringLiteral("Hof %1").arg(farm));
        for (int year : {2024, 2025}) {
            c.Execute(
                QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (%1, %2)").arg(farm).arg(year));
            c.Execute(QStringLiteral("insert into Schlag (BetriebsNr, Jahr, Parzelle) values (%1, %2, 1)")
                          .arg(farm)
                          .arg(year));
            c.Execute(QStringLiteral("insert into Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr) values (%1, %2, 1, 1)")
                          .arg(farm)
                          .arg(year));
            // The dung row points through ProbenID to the crop just inserted.
            const int crop = c.ScalarValue(QStringLiteral("select max(ID) from Anbau")).toInt();
            c.Execute(QStringLiteral("insert into Dung (BetriebsNr, Jahr, Parzelle, ProbenID, Kategorie) values "
                                     "(%1, %2, 1, %3, 1)")
                          .arg(farm)
                          .arg(year)
                          .arg(crop));
        }
        c.Execute(QStringLiteral("insert into S_KulturenNP (BetriebsNr, FA_NR) values (%1, 224101)").arg(farm));
        c.Execute(QStringLiteral("insert into S_AndereStoffe (BetriebsNr, StoffNr) values (%1, 1)").arg(farm));
    }
    // Farm 1 also gets a crop entry, which must outlive the deletion of farm 2.
    c.Execute(QStringLiteral("insert into S_KulturenNP (BetriebsNr, FA_NR) values (1, 224101)"));
    auto count = [&c](const QString &table, const QString &where) {
        return c.ScalarValue(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    };

    // Deleting one year removes that year's Anbau and Schlag rows; farm 2's other year and all of
    // farm 3 stay.
    c.Execute(QStringLiteral("delete from DuengeJahr where BetriebsNr = 2 and Duengejahr = 2024"));
    EXPECT_EQ(count(QStringLiteral("Schlag"), QStringLiteral("BetriebsNr = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("Anbau"), QStringLiteral("BetriebsNr = 2 and Jahr = 2024")), 0);
    EXPECT_EQ(count(QStringLiteral("Dung"), QStringLiteral("BetriebsNr = 2 and Jahr = 2025")), 1);
    EXPECT_EQ(count(QStringLiteral("Dung"), QStringLiteral("BetriebsNr = 3")), 2);

    // Deleting the farm clears its rows in all six dependent tables.
    c.Execute(QStringLiteral("delete from Betriebe where ID = 2"));
    for (const char *t : {"DuengeJahr", "Schlag", "Anbau", "Dung", "S_KulturenNP", "S_AndereStoffe"})
        EXPECT_EQ(count(QString::fromLatin1(t), QStringLiteral("BetriebsNr = 2")), 0) << t;
    EXPECT_EQ(count(QStringLiteral("Dung"), QStringLiteral("BetriebsNr = 3")), 2);
    EXPECT_EQ(count(QStringLiteral("S_KulturenNP"), QStringLiteral("BetriebsNr = 1")), 1);
}

// A core function that writes rows tells the connection; open datasets on that table re-read and keep
// their row, one with a pending edit keeps the edit, datasets on other tables stay as they are.
TEST(DataSet, tableChangeNoticeReReadsTheDatasetsOnThatTable)
{
    TempDatabase db;
    auto &c = db.connection();
    addFarm(c, 2, QStringLiteral("A"));
    addFarm(c, 3, QStringLiteral("B"));
    // list and editing read Betriebe directly, joined reads it through a join, and other reads
    // only DuengeJahr.
    TADODataSetMod list(&c), editing(&c), joined(&c), other(&c);
    list.OpenSQL(QStringLiteral("select * from Betriebe where ID > 1 order by ID"));
    list.Last();
    editing.OpenSQL(QStringLiteral("select * from Betriebe where ID = 2"));
    joined.OpenSQL(
        QStringLiteral("select J.Duengejahr, B.Betriebsname from DuengeJahr J join Betriebe B on B.ID = J.BetriebsNr"));
    other.OpenSQL(QStringLiteral("select * from DuengeJahr"));
    int otherOpened = 0;
    // Set after OpenSQL, so only a re-read caused by the notice is counted.
    other.AfterOpen = [&](TADODataSetMod &) { ++otherOpened; };
    editing.Edit();
    editing.FieldByName(QStringLiteral("SitzOrt"))->setAsString(QStringLiteral("getippt"));

    c.Execute(QStringLiteral("update Betriebe set Betriebsname = Betriebsname || '2'"));
    c.Execute(QStringLiteral("insert into DuengeJahr (BetriebsNr, Duengejahr) values (3, 2024)"));
    // The table name is matched ignoring case: "betriebe" reaches the datasets on Betriebe.
    c.NotifyTableChanged(QStringLiteral("betriebe"));

    EXPECT_EQ(list.FieldByName(QStringLiteral("Betriebsname"))->AsString(), QStringLiteral("B2"))
        << "re-read, still on its row";
    // The re-read kept the list on its second row.
    EXPECT_EQ(list.RecNo(), 2);
    // The dataset being edited is not re-read, so the typed place survives.
    EXPECT_EQ(editing.State(), DataSetState::Edit);
    EXPECT_EQ(editing.FieldByName(QStringLiteral("SitzOrt"))->AsString(), QStringLiteral("getippt"));
    // After the re-read, joined shows the new year of farm 3.
    EXPECT_EQ(joined.RecordCount(), 1) << "a query that reads the table re-reads too";
    EXPECT_EQ(otherOpened, 0);
    // other still shows no rows although a DuengeJahr row was inserted, because only Betriebe was
    // named in the notice.
    EXPECT_EQ(other.RecordCount(), 0);
    editing.Cancel();
}
