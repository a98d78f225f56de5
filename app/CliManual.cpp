/*
 * Builds the nivaro-cli(1) roff page and README.md's Markdown command table from one list of
 * ManualCommand entries, and writes each to a file. ManualPage joins a fixed header, one tagged
 * paragraph per command, the options from OptionEntries(true), and fixed sections on the program
 * folder, the environment and the exit codes. All variable text passes through roff first.
 * UpdateReadmeTable finds the table's header line in the existing file and replaces the block of
 * "|" lines that starts there with ReadmeTable's output. Both writers use QSaveFile, so the target
 * is replaced only when commit succeeds.
 */
#include "CliManual.h"

#include "AppOptions.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace {
// Text for a roff line: backslashes and minus signs escaped, a leading control character neutralised.
QString roff(const QString &text)
{
    // Backslashes are escaped first; otherwise the backslash added by "\\-" would be escaped
    // again. For example "a-b" becomes "a\-b", which roff prints as a minus sign.
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // A long list of choices may break after each "|".
    out.replace(QLatin1Char('|'), QStringLiteral("|\\:"));
    // roff reads a line beginning with "." or "'" as a request; the zero-width "\&" placed in
    // front makes it print as text.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// A tagged paragraph: the call in bold (its first word) and its description below it.
QString entry(const QString &first, const QString &rest, const QString &description)
{
    // The first word is bold and the rest follows in roman after one space; an empty rest adds no
    // space. So "schlag" with "--betrieb F" gives "\fBschlag\fR \-\-betrieb F".
    return QStringLiteral(".TP\n\\fB%1\\fR%2\n%3\n")
        .arg(roff(first), rest.isEmpty() ? QString() : QStringLiteral(" ") + roff(rest), roff(description));
}
} // namespace

QString ManualPage(const QList<ManualCommand> &commands)
{
    // The escaped program version fills the .TH header, and the date field of .TH stays empty.
    QString page =
        QStringLiteral(
            ".\\\" -*- coding: UTF-8 -*-\n"
            ".TH NIVARO\\-CLI 1 \"\" \"Nivaro %1\" \"Nivaro\"\n"
            ".nh\n.ad l\n"
            ".SH NAME\n"
            "nivaro\\-cli \\- Düngeplanung und Aufzeichnungen nach der Düngeverordnung auf der Befehlszeile\n"
            ".SH ÜBERSICHT\n"
            "\\fBnivaro\\-cli\\fR [\\fIOptionen\\fR] \\fIBEFEHL\\fR [\\fIARGUMENTE\\fR]\n"
            ".SH BESCHREIBUNG\n"
            "\\fBnivaro\\-cli\\fR ruft dieselben Funktionen auf wie die Fenster des Programms "
            "\\fBnivaro\\fR. Tabellen stehen auf der Standardausgabe (UTF\\-8, durch \";\" getrennt, "
            "mit einer Kopfzeile der Spaltennamen), Meldungen auf der Fehlerausgabe. "
            "Die Optionen eines Befehls (etwa \\-\\-betrieb und \\-\\-jahr) folgen dem Befehl; "
            "\\-\\-yes und \\-\\-datadir stehen davor.\n"
            ".SH BEFEHLE\n")
            .arg(roff(ProgramVersion()));
    for (const ManualCommand &c : commands)
        page += entry(c.name, c.arguments, c.description);
    page += QStringLiteral(".SH OPTIONEN\n");
    // Each option entry becomes a tagged paragraph with its names in bold and nothing after them.
    for (const auto &[names, description] : OptionEntries(true))
        page += entry(names, QString(), description);
    page += QStringLiteral(
        ".SH PROGRAMMORDNER\n"
        "Der Programmordner enthält die Datenbank \"Nivaro2021.mdb\", die Sicherungskopien im Ordner \"SIC\", "
        "die Vorlagen der Tabellenexporte im Ordner \"src\" und die Exportordner. "
        "Er ist der mit \\-\\-datadir genannte Ordner, sonst der Ordner aus NIVARO_DATADIR. "
        "Ohne beide nutzt das installierte Programm den Ordner \"Nivaro\" in $XDG_DATA_HOME "
        "(Vorgabe: ~/.local/share/Nivaro) und kopiert fehlende Vorlagen aus der Installation hinein; "
        "ein Programm im Bauordner nutzt den Ordner, in dem es liegt. "
        "Das Entfernen des Pakets lässt den Programmordner unverändert.\n"
        ".SH UMGEBUNG\n"
        ".TP\n\\fBNIVARO_DATADIR\\fR\nder Programmordner, wenn \\-\\-datadir fehlt\n"
        ".TP\n\\fBNIVARO_DB_PASSWORD\\fR\ndas Datenbankkennwort, wenn \\-\\-db\\-password\\-file fehlt\n"
        ".TP\n\\fBNIVARO_HYPHEN_DIC\\fR\ndie Silbentrennmuster der Berichte (Vorgabe: "
        "/usr/share/hyphen/hyph_de_DE.dic)\n"
        ".TP\n\\fBXDG_DATA_HOME\\fR\nder Ordner der Benutzerdaten (Vorgabe: ~/.local/share)\n"
        ".SH RÜCKGABEWERT\n"
        "0 erfolgreich, 1 fehlgeschlagen, 2 falscher Aufruf oder unbekannter Betrieb/Jahr, "
        "3 eine Rückfrage braucht \\-\\-yes.\n");
    return page;
}

bool WriteManualPage(const QString &file, const QList<ManualCommand> &commands)
{
    QSaveFile out(file);
    // The checks are chained, so a failed open skips the write and a failed write skips the
    // commit. An uncommitted QSaveFile discards its temporary file, which leaves any earlier page
    // in place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(ManualPage(commands).toUtf8()) < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "Die Handbuchseite \"%s\" kann nicht geschrieben werden.\n", file.toUtf8().constData());
        return false;
    }
    return true;
}

QString ReadmeTable(const QList<ManualCommand> &commands)
{
    // A "|" inside a cell would end the cell.
    const auto cell = [](const char *text) {
        return QString::fromUtf8(text).replace(QLatin1Char('|'), QStringLiteral("\\|"));
    };
    // The header row is the first line, and it is also the line UpdateReadmeTable searches for in
    // the file.
    QString table = QStringLiteral("| Command | What it does |\n| --- | --- |\n");
    for (const ManualCommand &c : commands)
        for (const ReadmeLine &line : c.readme)
            table += QStringLiteral("| `%1` | %2 |\n").arg(cell(line.call), cell(line.text));
    return table;
}

bool UpdateReadmeTable(const QString &file, const QList<ManualCommand> &commands)
{
    const QString table = ReadmeTable(commands);
    QFile in(file);
    QStringList lines;
    // A missing or unreadable file leaves lines empty, so the header search below fails and
    // reports that no table was found.
    if (in.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    // section(..., 0, 0) gives the header row, and a line of the file must equal it exactly;
    // trailing spaces on that line prevent the match.
    const qsizetype first = lines.indexOf(table.section(QLatin1Char('\n'), 0, 0));
    if (first < 0) {
        std::fprintf(stderr, "In \"%s\" steht keine Befehlstabelle.\n", file.toUtf8().constData());
        return false;
    }
    // The old table runs from the header to the first line that does not start with "|", or to the
    // end of the file. With the header at index 10 and rows through 14, indexes 10 to 14 are
    // removed.
    qsizetype end = first;
    while (end < lines.size() && lines[end].startsWith(QLatin1Char('|')))
        ++end;
    lines.remove(first, end - first);
    // chopped(1) drops the table's final newline because join puts the separators back; the new
    // table goes in as a single list element that holds its own newlines.
    lines.insert(first, table.chopped(1));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "Die Datei \"%s\" kann nicht geschrieben werden.\n", file.toUtf8().constData());
        return false;
    }
    return true;
}
