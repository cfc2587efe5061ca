#include "app/file_dialog_settings.h"

namespace ps::app {

FileDialogSettings::FileDialogSettings(const QString& filter, QObject* parent)
    : QObject(parent), filter_(filter) {}

QStringList FileDialogSettings::nameFilters() const {
    const QStringList parts = filter_.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        QString patterns = parts.at(index + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends in its patterns is shown as it
        // is; the dialog reads the patterns from the parentheses.
        const QString& description = parts.at(index);
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        filters << (description.endsWith(shown) ? description : QStringLiteral("%1 %2").arg(description, shown));
    }
    return filters;
}

QString FileDialogSettings::selectedNameFilter() const {
    const QStringList filters = nameFilters();
    return filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filters.at(filterIndex_ - 1) : QString();
}

}  // namespace ps::app
