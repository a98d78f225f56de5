// The check of the webKALMO working rows before their files are written: every code, planting date and
// fertilizer kind that would leave the files with an empty field or a wrong meaning.
#pragma once

#include "exchange/SubmissionCheck.h"

#include <QString>
#include <QStringList>
#include <vector>

class TADOModConnection;

namespace KalmoCheck {

struct Finding
{
    SubmissionCheck::Severity severity = SubmissionCheck::Severity::Fehler;
    int parzelle = 0;
    QString text;
    QString table; // working table of the row ("KalmoAnbau", "KalmoNMin", "KalmoOrgDung", "KalmoMinDung")
    int row = 0;   // its ID
};

// The working tables whose rows go into a file.
QStringList Tables();

// The findings of the farm's working rows of the year in the given tables, by field; the same finding of
// one field (the crop without a code in several files) is listed once, at its first row.
std::vector<Finding> Check(TADOModConnection &connection, int farm, int year, const QStringList &tables = Tables());

// The findings in the form of the check-list window.
std::vector<SubmissionCheck::Finding> ForCheckList(const std::vector<Finding> &findings);

} // namespace KalmoCheck
