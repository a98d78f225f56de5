// The check list before the reporting files are handed in: every missing or implausible input of a farm and
// year, with the field it concerns and a German explanation.
#pragma once

#include <QString>
#include <vector>

class TADOModConnection;

namespace SubmissionCheck {

enum class Severity { Fehler, Warnung };
// Where the input is entered, so that a window can open it at the field.
enum class Place { Betrieb, Jahr, Schlag, Kultur, Ertraege, Aufzeichnung };

struct Finding
{
    Severity severity = Severity::Fehler;
    int parzelle = 0; // 0 when the finding concerns the farm or the year as a whole
    QString text;
    Place place = Place::Betrieb;
};

// The findings of the farm and year: errors first, then warnings, each by field number.
std::vector<Finding> Check(TADOModConnection &connection, int farm, int year);
bool HasErrors(const std::vector<Finding> &findings);
QString SeverityText(Severity severity); // "Fehler", "Warnung"

} // namespace SubmissionCheck
