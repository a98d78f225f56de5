// What the command line refuses before it stores or writes anything: unreadable or oversized
// quick-recording files, implausible numbers, names with control characters or beyond their column,
// and output paths whose folder is missing or that name a folder. Each refusal says why in German.
#include "CliRun.h"
#include "TempDatabase.h"
#include "store/DatabaseSettings.h"
#include "store/TADOModConnection.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A data folder with farm 2 and its year 2024, made as a user would.
struct Folder
{
    // The folder and its database are deleted with the Folder, so every test starts from an empty
    // one.
    QTemporaryDir dir;
    Folder()
    {
        // The first farm made in an empty folder gets ID 2, which the tests below pass as
        // --betrieb 2.
        EXPECT_EQ(cli(dir.path(), {QStringLiteral("betrieb-neu"), QStringLiteral("Hof")}).code, 0);
        // Year 2024 with 10 ha of arable land gives the commands below a farm year to write into.
        EXPECT_EQ(cli(dir.path(), {QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                                   QStringLiteral("--jahr"), QStringLiteral("2024"), QStringLiteral("--ackerland"),
                                   QStringLiteral("10")})
                      .code,
                  0);
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    int count(const char *sql) const
    {
        // Each count opens its own connection to the database file, so it sees only what the
        // command line stored.
        TADOModConnection c;
        OpenDatabaseFile(c, path("Nivaro2021.mdb"));
        return c.ScalarValue(QString::fromLatin1(sql)).toInt();
    }
};

void write(const QString &file, const QByteArray &content)
{
    QFile f(file);
    // A failing ASSERT ends only this helper; the calling test goes on and fails on its own
    // checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Every file and folder below root, relative, sorted.
QStringList entries(const QString &root)
{
    QStringList all;
    QDir dir(root);
    // Only the names directly inside root are listed, hidden ones included.
    for (const QString &e : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        all << e;
    // Sorting makes the lists before and after a call comparable regardless of directory order.
    all.sort();
    return all;
}
} // namespace

TEST(InputAndOutputChecks, unreadableOrOversizedQuickRecordingFilesStoreNothing)
{
    Folder f;
    // Three header lines plus 20000 records make 20003 lines, over the limit of 16384 named in the
    // message.
    QByteArray tooMany = "Kopf\r\nKopf\r\nKopf\r\n";
    for (int i = 0; i < 20000; ++i)
        tooMany += "1;Am Weg;01.03.2024;2;Mineraldünger\r\n";
    QByteArray binary(4096, '\0');
    for (char &b : binary)
        b = char(QRandomGenerator::global()->bounded(256));
    // A NUL byte is forced in even if the random bytes happen to contain none.
    binary[10] = '\0';
    const struct
    {
        const char *name;
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"viele.csv", tooMany, "Sie hat 20003 Zeilen; eingelesen werden können höchstens 16384."},
        {"binaer.csv", binary, "Sie ist keine Textdatei (CSV)."},
        {"cr.csv", "a;b\rc;d\re;f\r", "Ihre Zeilen enden nur mit einem Wagenrücklauf (CR)"},
        {"leer.csv", "", "Sie ist leer."},
        {"blank.csv", " \r\n\r\n", "Sie ist leer."},
    };
    for (const auto &k : cases) {
        write(f.path(k.name), k.content);
        const CliResult r =
            cli(f.dir.path(), {QStringLiteral("schnellaufzeichnung"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                               QStringLiteral("--jahr"), QStringLiteral("2024"), f.path(k.name)});
        EXPECT_EQ(r.code, 1) << k.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.reason))) << k.name << ": " << r.err.toStdString();
        // Every refusal ends with the note that nothing was taken, and never with a count of taken
        // records.
        EXPECT_TRUE(r.err.contains(QStringLiteral("Es wurde nichts übernommen."))) << k.name;
        EXPECT_FALSE(r.err.contains(QStringLiteral("Datensätze übernommen"))) << k.name;
    }
    // After all five refusals the Dung table is still empty.
    EXPECT_EQ(f.count("select count(*) from Dung"), 0);
}

TEST(InputAndOutputChecks, implausibleNumbersAndNamesAreRefusedWithTheirReason)
{
    Folder f;
    const QString longName(10000, QLatin1Char('x'));
    const struct
    {
        QStringList args;
        int code;
        const char *reason;
    } cases[] = {
        {{QStringLiteral("--ackerland"), QStringLiteral("1e308")}, 2, "--ackerland: \"1e308\" ist keine Zahl"},
        {{QStringLiteral("--gruenland"), QStringLiteral("9.9e+307")}, 2, "--gruenland: \"9.9e+307\" ist keine Zahl"},
        {{QStringLiteral("--ackerland"), QStringLiteral("200000")}, 2, "Flächen über 100000 ha sind nicht plausibel."},
        {{QStringLiteral("--ackerland"), QStringLiteral("-1")}, 2, "--ackerland: der Wert darf nicht negativ sein."},
        {{QStringLiteral("--ackerland"), QStringLiteral("NaN")}, 2, "--ackerland: \"NaN\" ist keine Zahl"},
        {{QStringLiteral("--gruenland"), QStringLiteral("viel")}, 2, "--gruenland: \"viel\" ist keine Zahl"},
    };
    for (const auto &k : cases) {
        const CliResult r =
            cli(f.dir.path(), QStringList{QStringLiteral("jahr-neu"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                                          QStringLiteral("--jahr"), QStringLiteral("2025")} +
                                  k.args);
        EXPECT_EQ(r.code, k.code) << k.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.reason))) << r.err.toStdString();
    }
    // None of the refused calls created year 2025.
    EXPECT_EQ(f.count("select count(*) from DuengeJahr where Duengejahr = 2025"), 0);

    const struct
    {
        QString name;
        const char *reason;
    } names[] = {
        {longName, "\"Betriebsname\" ist 10000 Zeichen lang; gespeichert werden können höchstens 80 Zeichen."},
        {QStringLiteral("Hof\tSüd"), "\"Betriebsname\" enthält ein Steuerzeichen"},
        {QStringLiteral("Hof\rSüd"), "enthält ein Steuerzeichen"},
        {QStringLiteral("Hof\nSüd"), "enthält ein Steuerzeichen"},
        {QStringLiteral("Hof\x1b[2JSüd"), "enthält ein Steuerzeichen"},
        {QStringLiteral("Hof\aSüd"), "enthält ein Steuerzeichen"},
    };
    for (const auto &k : names) {
        const CliResult r = cli(f.dir.path(), {QStringLiteral("betrieb-neu"), k.name});
        EXPECT_EQ(r.code, 1) << k.name.left(20).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.reason))) << r.err.left(300).toStdString();
    }
    // Only the farm made by Folder exists beyond ID 1.
    EXPECT_EQ(f.count("select count(*) from Betriebe where ID > 1"), 1);
    // A name of exactly the column's length is stored whole.
    EXPECT_EQ(cli(f.dir.path(), {QStringLiteral("betrieb-neu"), QString(80, QLatin1Char('y'))}).code, 0);
    EXPECT_EQ(f.count("select max(length(Betriebsname)) from Betriebe where ID > 1"), 80);
}

// One rule for every output path: the name given is kept exactly, an extension is added only when
// it has none, a missing folder or a folder given as the file name is an error and nothing is made.
TEST(InputAndOutputChecks, everyOutputPathIsWrittenExactlyOrRefused)
{
    Folder f;
    // An existing folder named "ordner" tests a folder given where a file is expected.
    QDir(f.dir.path()).mkdir(QStringLiteral("ordner"));
    const QStringList farmYear{QStringLiteral("--betrieb"), QStringLiteral("2"), QStringLiteral("--jahr"),
                               QStringLiteral("2024")};
    auto exportCall = [&](const char *format, const QString &file) {
        return QStringList{QStringLiteral("export"), QStringLiteral("aufzeichnung")} + farmYear +
               QStringList{QStringLiteral("--format"), QString::fromLatin1(format), file};
    };
    const struct
    {
        QStringList args;
        int code;
        const char *written; // the file made, or the reason of the refusal
    } cases[] = {
        {exportCall("csv", f.path("n.csv")), 0, "n.csv"},
        {exportCall("csv", f.path("liste.txt")), 0, "liste.txt"},
        {exportCall("csv", f.path("ohne")), 0, "ohne.CSV"},
        {exportCall("xlsx", f.path("mappe")), 0, "mappe.xlsx"},
        {exportCall("csv", f.path("ordner")), 1, "ist ein Ordner"},
        {exportCall("xlsx", f.path("fehlt/n.xlsx")), 1, "existiert nicht"},
        {QStringList{QStringLiteral("meldedatei"), QStringLiteral("anl5")} + farmYear + QStringList{f.path("nirgends")},
         1, "existiert nicht"},
        {QStringList{QStringLiteral("meldepflichten")} + farmYear + QStringList{f.path("nirgends")}, 1,
         "existiert nicht"},
        {QStringList{QStringLiteral("webkalmo")} + farmYear + QStringList{f.path("nirgends")}, 1, "existiert nicht"},
        {QStringList{QStringLiteral("bericht"), QStringLiteral("bilanz")} + farmYear + QStringList{f.path("ordner")}, 1,
         "ist ein Ordner"},
        {QStringList{QStringLiteral("bericht"), QStringLiteral("stickstoff")} + farmYear +
             QStringList{f.path("fehlt/b.pdf")},
         1, "existiert nicht"},
        {{QStringLiteral("betriebsliste"), f.path("ordner")}, 1, "ist ein Ordner"},
        {{QStringLiteral("betriebsliste"), f.path("liste")}, 0, "liste.pdf"},
        {{QStringLiteral("codeliste"), QStringLiteral("export"), QStringLiteral("KalmoFA"), f.path("fehlt/c.csv")},
         1,
         "existiert nicht"},
    };
    for (const auto &k : cases) {
        // A snapshot before each call shows whether the call added anything.
        const QStringList before = entries(f.dir.path());
        const CliResult r = cli(f.dir.path(), k.args);
        const std::string call = k.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.code, k.code) << call << ": " << r.err.toStdString();
        if (k.code == 0) {
            EXPECT_TRUE(QFileInfo(f.path(k.written)).isFile()) << call;
            QStringList expected = QStringList(before) << QString::fromUtf8(k.written);
            expected.sort();
            // A successful call adds exactly its one file.
            EXPECT_EQ(entries(f.dir.path()), expected) << call << ": exactly the one file";
            // The file is removed so the next case starts from the same folder contents.
            QFile::remove(f.path(k.written));
        } else {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.written))) << call << ": " << r.err.toStdString();
            // A refused call leaves the folder as it was.
            EXPECT_EQ(entries(f.dir.path()), before) << call << ": nothing made";
        }
    }
    // None of the calls refused for "nirgends" created a file of that name.
    EXPECT_FALSE(QFileInfo::exists(f.path("nirgends")));
}
