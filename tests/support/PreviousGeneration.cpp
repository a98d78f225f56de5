/*
 * Builds database files in the shape of the previous program generation for the take-over tests.
 * One function creates a new encrypted file on the caller's connection with part of the schema, a
 * version row and two old-style tables, and leaves that connection open. The other copies an
 * existing file into a sibling ".alt" file with the older page size and puts it in place of the
 * original.
 */
#include "PreviousGeneration.h"

#include "TempDatabase.h"
#include "setup/DatabaseSetup.h"
#include "store/DatabaseFile.h"
#include "store/DatabaseSettings.h"
#include "store/Schema.h"
#include "store/TADOModConnection.h"

#include <QFile>

void CreatePreviousGenerationFile(TADOModConnection &c, const QString &file, int version, int subVersion)
{
    c.setDatenbankName(file);
    c.setPWD(DatabasePassword());
    c.OpenNew();
    // Only these nine tables come from the current schema; the file gets no other current tables.
    for (const char *t : {"Betriebe", "DuengeJahr", "Merk", "S_KulturenNP", "S_OrgDung", "S_MinDung", "S_Tiere",
                          "S_AndereStoffe", "S_Orte"})
        Schema::CreateTable(c, QString::fromLatin1(t));
    Schema::InsertReferenceFarm(c);
    // Merk gets one row holding the version and sub-version passed in, for example 5 and 0 by
    // default.
    c.Execute(QStringLiteral("INSERT INTO Merk (VersionNummer, VersionUnterNummer) VALUES (%1, %2)")
                  .arg(version)
                  .arg(subVersion));
    c.Execute(QStringLiteral("CREATE TABLE Proben (%1)")
                  .arg(DatabaseSetup::PreviousGenerationProbenColumns().join(QStringLiteral(", "))));
    // The columns are given without types.
    c.Execute(QStringLiteral(
        "CREATE TABLE OrgDng (ID, BetriebsNr, Jahr, Parzelle, ProbenID, Datum, OrgDngNummer, OrgDng, NT, Menge, "
        "N_Menge, P, P2O5, P_Menge, P2O5_Menge, N_Angerechnet, P2O5_Angerechnet, P_Angerechnet, "
        "IsEigenanfall, OrgDngGrpNummer, GruppeNr, Bundesland)"));
}

void MoveToOldPageSize(const QString &file)
{
    const QString old = file + QStringLiteral(".alt");
    // A leftover ".alt" from an earlier run is removed first, so the export writes into an empty
    // file.
    QFile::remove(old);
    QFile(old).open(QIODevice::WriteOnly); // the connection attaches existing files only
    {
        // The block ends the connection's lifetime before the file is removed and replaced below.
        TADOModConnection c;
        OpenDatabaseFile(c, file);
        c.Execute(QStringLiteral("ATTACH DATABASE :file AS alt KEY :key"),
                  {{QStringLiteral(":file"), old}, {QStringLiteral(":key"), DatabasePassword()}});
        // The page size is set on the attached file before the export writes any pages into it.
        c.Execute(QStringLiteral("PRAGMA alt.cipher_page_size = %1").arg(kOldPageSize));
        c.Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        c.Execute(QStringLiteral("SELECT sqlcipher_export('alt')"));
        c.Execute(QStringLiteral("DETACH DATABASE alt"));
    }
    QFile::remove(file);
    QFile::rename(old, file);
}
