#pragma once
// What the window keeps of a file dialog between showings: its filter, in the
// form "Description|pattern|Description|pattern", and the selected entry
// (1-based). The commands that show a dialog read these settings.

#include <QObject>
#include <QStringList>

namespace ps::app {

class FileDialogSettings : public QObject {
    Q_OBJECT
public:
    FileDialogSettings(const QString& filter, QObject* parent = nullptr);

    const QString& filter() const { return filter_; }
    int filterIndex() const { return filterIndex_; }
    void setFilterIndex(int index) { filterIndex_ = index; }

    // The filter as Qt name filters: a description that ends in its
    // patterns in parentheses as it is ("Servo config file(*.svo)"), any
    // other with them appended ("Text (*.txt)"); an odd trailing
    // description is ignored.
    QStringList nameFilters() const;
    // The name filter of filterIndex(), or an empty string when out of range.
    QString selectedNameFilter() const;

private:
    QString filter_;
    int filterIndex_ = 1;
};

}  // namespace ps::app
