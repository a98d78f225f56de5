// The requirement reports: the text of every page against expected files, cells that never run into
// each other with long names, the rows "Alle berechneten drucken" prints, and the command bericht.
#include "requirement/RequirementReports.h"

#include "CliRun.h"
#include "TempDatabase.h"
#include "masterdata/FarmMasterData.h"
#include "output/TPDFDruckausgabe.h"
#include "requirement/AutumnFertilization.h"
#include "requirement/PhosphateRequirement.h"
#include "store/DatabaseSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using RequirementReports::Kind;

namespace {

// The wheat's FA_NR. field() also stores it as Vorfrucht and HauptfruchtNummer of every field.
constexpr int kWheat = 224101;
constexpr int kMeadow = 256201; // "Wiesen 3-Schnittnutzung", crop group 2

// Farm 2 with a long name, the year 2024 and:
//  field 1: arable, nitrate area, long field name, wheat; phosphate class C; autumn rape in the nitrate area;
//  field -2: a management unit of grassland with its part areas, a meadow;
//  field 3: arable outside the nitrate area, wheat; a high phosphate content; autumn catch crop;
//  field 4: wheat without a calculation date (never printed).
struct ReportFarm
{
    // c refers into db, so db is declared first; members are constructed in declaration order.
    TempDatabase db{TempDatabase::NewDatabase};
    TADOModConnection &c = db.connection();

    // The whole farm is built before the three calculations run. Every test therefore starts from
    // computed nitrogen, phosphate and autumn results.
    ReportFarm()
    {
        // The long farm name and address test that report cells do not run into each other.
        c.Execute(QStringLiteral(
            "INSERT INTO Betriebe (ID, Betriebsname, SitzStrasse, SitzPLZ, SitzOrt, SitzOrtsTeil, BKR, Bundesland) "
            "VALUES (2, 'Landwirtschaftlicher Familienbetrieb Großkopf-Überlinger und Söhne GbR Altmark"
            "', 'Am langen Feldweg 12a', '39576', 'Stendal', 'Uchtspringe', 104, 15)"));
        FarmMasterData::SyncFarmMasterData(c, 2);
        c.Execute(QStringLiteral("INSERT INTO DuengeJahr (BetriebsNr, Duengejahr, Bundesland) VALUES (2, 2024, 15)"));
        // Both crops get yields and Auswahl 1 in the farm's copy of the master data, made just
        // before by SyncFarmMasterData. crop() copies its Kultur from these rows.
        c.Execute(
            QStringLiteral(
                "UPDATE S_KulturenNP SET TatsErtrag = 90, TatsErtragRG = 82, Auswahl = 1 WHERE BetriebsNr = 2 AND "
                "FA_NR IN (%1, %2)")
                .arg(kWheat)
                .arg(kMeadow));
        // Field 1 carries BewirtschaftungsAuflagen 2, the nitrate area of the comment above.
        // P_Gehalt 6 and P2O5_Gehalt 13.7484 agree by 6 × 2.2914.
        field(1,
              "BewirtschaftungsAuflagen = 2, SchlagName = 'Hinter der alten Schäferei am Mühlengraben links vom Bach', "
              "P_Gehalt = 6, P2O5_Gehalt = 13.7484, HD_FA = 3, HD_VF = 8");
        field(-2, "NutzungsForm = 2, GL_Bodenart = 2, SchlagName = 'Bachwiesen', Teilflaechen = "
                  "'DESTLI1234567892/1/3,4;DESTLI1234567893/1/0,3;DESTLI1234567894/7/1,1'");
        // The high content of the comment above: 30 × 2.2914 = 68.742.
        field(3, "SchlagName = 'Sandkoppel', P_Gehalt = 30, P2O5_Gehalt = 68.742, HD_FA = 1, HD_VF = 8");
        field(4, "SchlagName = 'Ohne Datum'");
        crop(1, kWheat, 1, "'2024-03-01 00:00:00'");
        crop(-2, kMeadow, 2, "'2024-03-02 00:00:00'");
        crop(3, kWheat, 1, "'2024-03-03 00:00:00'");
        // NULL as the date gives this crop no calculation date.
        crop(4, kWheat, 1, "NULL");
        RequirementReports::PrepareNitrogen(c, 2, 2024);
        PhosphateRequirement::CalculateYear(c, 2, 2024);
        AutumnFertilization::CalculateYear(c, 2, 2024);
    }
    // Inserts the columns every field shares, then applies set as a raw SQL SET clause, so each
    // field spells out only what differs. SchlagNr takes the absolute parcel number, so -2 becomes
    // 2.
    void field(int parzelle, const char *set)
    {
        c.Execute(
            QStringLiteral(
                "INSERT INTO Schlag (BetriebsNr, Jahr, Parzelle, SchlagNr, Feldblock, Groesse, "
                "BewirtschaftungsAuflagen, Phosphatgebiet, NutzungsForm, BKR, AZ, BG, SteingehaltKrume, "
                "Durchwurzelungstiefe, P_Methode, P_AnalyseDatum, P_BerechnungsDatum, Vorfrucht, "
                "NPVFAbgefahren, HauptfruchtNummer, HFEinzelertrag, BerechnungsDatumHD, HF_Name, VF_Name, Kultur) "
                "VALUES (2, 2024, %1, %2, "
                "'DESTLI0000000001', 5.25, 1, 1, 1, 104, 50, 3, 1, 90, 1, '2022-03-01 00:00:00', "
                "'2024-03-01 00:00:00', %3, 1, %3, 60, '2024-09-01 00:00:00', 'Winterweizen A, B', "
                "'Winterweizen A, B', 'Winterweizen A, B')")
                .arg(parzelle)
                .arg(std::abs(parzelle))
                .arg(kWheat));
        c.Execute(QStringLiteral("UPDATE Schlag SET %1 WHERE BetriebsNr = 2 AND Parzelle = %2")
                      .arg(QString::fromUtf8(set))
                      .arg(parzelle));
    }
    // INSERT … SELECT takes Kultur and FA_NR from the farm's S_KulturenNP row nr, so nothing is
    // inserted without that row. RotesGebiet is read from the field, which must exist first. date
    // goes into the SQL as written, quotes included.
    void crop(int parzelle, int nr, int gruppe, const char *date)
    {
        c.Execute(
            QStringLiteral(
                "INSERT INTO Anbau (BetriebsNr, Jahr, Parzelle, FruchtNr, HauptfruchtNummer, KulturGruppe, "
                "Probenahmetiefe, Kultur, Vorfrucht, VorfruchtText, Zwischenfrucht, Nmin_0_30, Nmin_30_60, "
                "Nmin_60_90, Quelle_0_30, Quelle_60_90, Nmin, BerechnungsDatum, Leguminosenanteil, RotesGebiet) "
                "SELECT 2, 2024, %1, 1, FA_NR, %2, 90, Kultur, %3, 'Winterweizen A, B', 14, 20, 20, 10, 1, 2, "
                "50, %4, 10, (SELECT BewirtschaftungsAuflagen FROM Schlag WHERE BetriebsNr = 2 AND Parzelle = %1) "
                "FROM S_KulturenNP WHERE BetriebsNr = 2 AND FA_NR = %5")
                .arg(parzelle)
                .arg(gruppe)
                .arg(kWheat)
                .arg(QString::fromLatin1(date))
                .arg(nr));
    }
};

// Every placed text of the report, page by page: "y x text" in mm.
QString pageTexts(const TPDFDruckausgabe &report)
{
    // Pages are numbered from 1. y and x are written with one decimal in six characters, so the
    // golden files line up and a shift of 0.1 mm changes the text.
    QString out;
    for (int page = 0; page < report.PageCount(); ++page) {
        out += QStringLiteral("--- Seite %1\n").arg(page + 1);
        for (const auto &t : report.Texts(page))
            out += QStringLiteral("%1 %2 %3\n").arg(t.y, 6, 'f', 1).arg(t.x, 6, 'f', 1).arg(t.text);
    }
    return out;
}

// One report kind, its golden file in GOLDEN_DIR, and the number of pages the farm must give.
struct KindCase
{
    Kind kind;
    const char *golden;
    int pages;
};
// Three nitrogen pages, two phosphate pages, and one page for each autumn list, for the fields of
// ReportFarm.
const KindCase kKinds[] = {{Kind::Stickstoff, "stickstoff.txt", 3},
                           {Kind::Phosphor, "phosphor.txt", 2},
                           {Kind::Herbst, "herbst.txt", 1},
                           {Kind::HerbstNitratgebiet, "herbst-nitratgebiet.txt", 1}};

} // namespace

TEST(RequirementReports, pagesMatchTheExpectedTextsAndCellsNeverOverlap)
{
    ReportFarm farm;
    // The authority logo in the program folder: the farm lines end before it.
    QDir(farm.db.dir()).mkpath(QStringLiteral("src"));
    // A one-coloured 300 × 150 bitmap gives the logo its size.
    QImage logo(300, 150, QImage::Format_RGB32);
    logo.fill(QColor(40, 110, 60));
    ASSERT_TRUE(logo.save(farm.db.dir() + QStringLiteral("/src/Logo.bmp")));
    // Set NIVARO_UPDATE_GOLDEN=1 to rewrite the expected files after a deliberate change of a report.
    const bool update = !qEnvironmentVariableIsEmpty("NIVARO_UPDATE_GOLDEN");
    for (const KindCase &k : kKinds) {
        SCOPED_TRACE(k.golden);
        TPDFDruckausgabe report(0);
        report.SetOrientation(0);
        const QList<int> ids = RequirementReports::CalculatedRows(farm.c, k.kind, 2, 2024);
        // DrawPages is expected to return the number of pages it drew, and PageCount must agree
        // with it.
        EXPECT_EQ(RequirementReports::DrawPages(farm.c, report, k.kind, ids, farm.db.dir()), k.pages);
        ASSERT_EQ(report.PageCount(), k.pages);

        // NIVARO_SCREENSHOTS=DIR keeps the PDFs there for a look at them.
        if (const QByteArray keep = qgetenv("NIVARO_SCREENSHOTS"); !keep.isEmpty())
            report.SavePdf(QString::fromUtf8(keep) + QLatin1Char('/') +
                           QString::fromLatin1(k.golden).replace(QStringLiteral(".txt"), QStringLiteral(".pdf")));
        const QString text = pageTexts(report);
        QFile golden(QStringLiteral(GOLDEN_DIR "/") + QString::fromLatin1(k.golden));
        // In update mode the file is rewritten and nothing is compared. Otherwise the whole text
        // must match, compared as std::string so a failure prints both sides.
        if (update) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write(text.toUtf8());
        } else {
            ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
            EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
        }

        // Texts on one line keep apart, and nothing leaves the printable page.
        for (int page = 0; page < report.PageCount(); ++page) {
            const auto &texts = report.Texts(page);
            for (size_t i = 0; i < texts.size(); ++i) {
                EXPECT_LE(texts[i].x + texts[i].width, 203.0) << texts[i].text.toStdString();
                for (size_t j = i + 1; j < texts.size(); ++j) {
                    // Texts count as one line when their y values differ by at most 0.01 mm. Two
                    // texts are apart when one ends at most 0.01 mm after the other starts. For
                    // example, x 10.0 with width 20.0 ends at 30.0, so a neighbour at 29.995 still
                    // passes.
                    if (std::abs(texts[i].y - texts[j].y) > 0.01)
                        continue;
                    const bool apart = texts[i].x + texts[i].width <= texts[j].x + 0.01 ||
                                       texts[j].x + texts[j].width <= texts[i].x + 0.01;
                    EXPECT_TRUE(apart) << "page " << page + 1 << ": \"" << texts[i].text.toStdString() << "\" and \""
                                       << texts[j].text.toStdString() << "\"";
                }
            }
        }
    }
}

TEST(RequirementReports, printedRowsFollowTheResults)
{
    ReportFarm farm;
    // Maps each printed row ID to its parcel. Nitrogen rows are crop IDs in Anbau; the other kinds
    // are field IDs in Schlag.
    const auto parzellen = [&](Kind kind) {
        QList<int> out;
        for (int id : RequirementReports::CalculatedRows(farm.c, kind, 2, 2024))
            out << farm.c
                       .ScalarValue(
                           QStringLiteral("SELECT Parzelle FROM %1 WHERE ID = %2")
                               .arg(kind == Kind::Stickstoff ? QStringLiteral("Anbau") : QStringLiteral("Schlag"))
                               .arg(id))
                       .toInt();
        return out;
    };
    // The crop without a calculation date had a requirement before; it is not printed.
    EXPECT_EQ(parzellen(Kind::Stickstoff), (QList<int>{-2, 1, 3}));
    // Only field 3 is on the plain autumn list, and only field 1 on the nitrate-area list.
    EXPECT_EQ(parzellen(Kind::Herbst), (QList<int>{3}));
    EXPECT_EQ(parzellen(Kind::HerbstNitratgebiet), (QList<int>{1}));
    // A field without fertilization loses its phosphate result before "Alle berechneten drucken".
    farm.c.Execute(QStringLiteral("UPDATE Schlag SET KeineDuengung = 1 WHERE BetriebsNr = 2 AND Parzelle = 3"));
    // The KeineDuengung flag shows on the phosphate list once PreparePhosphate has run.
    RequirementReports::PreparePhosphate(farm.c, 2, 2024);
    EXPECT_FALSE(parzellen(Kind::Phosphor).contains(3));
    // The fifth argument narrows the rows to parcel 3. Its crop still counts until PrepareNitrogen
    // runs again; afterwards none is left.
    EXPECT_EQ(RequirementReports::CalculatedRows(farm.c, Kind::Stickstoff, 2, 2024, 3).size(), 1);
    RequirementReports::PrepareNitrogen(farm.c, 2, 2024);
    EXPECT_TRUE(RequirementReports::CalculatedRows(farm.c, Kind::Stickstoff, 2, 2024, 3).isEmpty());
}

TEST(RequirementReports, commandLineWritesThePagesOrNothing)
{
    ReportFarm farm;
    // The connection is closed before its database file is copied into the folder the program
    // reads.
    farm.c.Close();
    QTemporaryDir dir;
    QFile::copy(farm.db.fileName(), dir.filePath(QStringLiteral("Nivaro2021.mdb")));
    const auto report = [&](const QStringList &args) {
        return cli(dir.path(), QStringList{QStringLiteral("bericht")} + args);
    };
    const QString pdf = dir.filePath(QStringLiteral("n.pdf"));
    // This cli returns exit code, standard output and standard error together.
    const auto [code, out, err] = report({QStringLiteral("stickstoff"), QStringLiteral("--betrieb"),
                                          QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2024"), pdf});
    EXPECT_EQ(code, 0) << err.toStdString();
    // '(3 Seiten)' agrees with the three nitrogen pages of the golden test.
    EXPECT_TRUE(out.contains(QStringLiteral("(3 Seiten)"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));

    // Nothing calculated on the field: a message, exit 1 and no file.
    const QString none = dir.filePath(QStringLiteral("leer.pdf"));
    const auto [code2, out2, err2] = report({QStringLiteral("stickstoff"), QStringLiteral("--betrieb"),
                                             QStringLiteral("2"), QStringLiteral("--jahr"), QStringLiteral("2024"),
                                             QStringLiteral("--parzelle"), QStringLiteral("4"), none});
    // Parcel 4's crop has no calculation date, so nothing is printed. The run gives exit 1 and a
    // message on standard error, and leaves no PDF and no .tmp file in the folder.
    EXPECT_EQ(code2, 1);
    EXPECT_TRUE(err2.contains(QStringLiteral("keine berechnete Kultur"))) << err2.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).size(), 0);

    // Wrong calls and an unknown year.
    EXPECT_EQ(report({QStringLiteral("duenger"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                      QStringLiteral("--jahr"), QStringLiteral("2024"), none})
                  .code,
              2);
    // An unknown report kind and the year 2019, which the database does not hold for this farm,
    // both exit with 2.
    EXPECT_EQ(report({QStringLiteral("herbst"), QStringLiteral("--betrieb"), QStringLiteral("2"),
                      QStringLiteral("--jahr"), QStringLiteral("2019"), none})
                  .code,
              2);
}
