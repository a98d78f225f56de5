/*
 * Fills in missing phosphorus figures of own organic fertilizers in S_OrgDung, in both directions,
 * with the P2O5-per-P factor that OrdinanceRules supplies as SQL text; rows filled by the first
 * statement have P > 0 and so are not touched by the second.
 */
#include "store/NutrientRules.h"

#include "rules/OrdinanceRules.h"
#include "store/TADOModConnection.h"

namespace NutrientRules {

bool FillOwnOrganicPhosphorus(TADOModConnection &c, bool quiet)
{
    const QString factor = OrdinanceRules::SqlP2O5PerP();
    const QString statements[] = {
        QStringLiteral("UPDATE S_OrgDung SET P2O5 = P * %1 WHERE IstEigen = 1 AND IFNULL(P2O5, 0) = 0 AND P > 0")
            .arg(factor),
        QStringLiteral("UPDATE S_OrgDung SET P = P2O5 / %1 WHERE IstEigen = 1 AND IFNULL(P, 0) = 0 AND P2O5 > 0")
            .arg(factor)};
    bool ok = true;
    // ok is placed last so that && never skips the second statement after the first fails.
    for (const QString &sql : statements)
        ok = (quiet ? c.ExecSQLQuiet(sql) : c.ExecSQL(sql)) && ok;
    return ok;
}

} // namespace NutrientRules
