#include "app/font_substitutions.h"

#include <mutex>

#include <QFont>
#include <QFontDatabase>
#include <QHash>

namespace ps::app {

void installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Agency FB"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
}

QString installedFamily(const QString& family) {
    // Pictures drawn ahead make fonts on another thread; the answers hold
    // for the run.
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    // The installed families are compared by name: hasFamily() would also
    // accept fontconfig's aliases ("Arial" for Liberation Sans), and asking
    // fontconfig for those costs as much as the miss this avoids.
    static const QStringList families = QFontDatabase::families();
    static QHash<QString, QString> answers;
    const auto known = answers.constFind(family);
    if (known != answers.constEnd()) return *known;
    // The installed family's own spelling (substitutes come back in lower case).
    const auto installed = [](const QString& name) -> QString {
        for (const QString& candidate : families) {
            if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
        }
        return {};
    };
    QString chosen = installed(family);
    for (const QString& substitute : QFont::substitutes(family)) {
        if (!chosen.isEmpty()) break;
        chosen = installed(substitute);
    }
    if (chosen.isEmpty()) chosen = family;
    answers.insert(family, chosen);
    return chosen;
}

}  // namespace ps::app
