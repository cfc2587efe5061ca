#include "app/spin_edit.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QLineEdit>
#include <QLocale>

#include "params/value_labels.h"

namespace ps::app {

SpinEdit::SpinEdit(const QString& unit, QWidget* parent) : QAbstractSpinBox(parent), unit_(unit) {
    setAlignment(Qt::AlignCenter);
    // A disabled edit still shows its value legibly.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    setPalette(palette);
    setKeyboardTracking(false);
    setAccelerated(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::commitText);
    showValue();
}

void SpinEdit::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

void SpinEdit::setIncrement(double increment) { increment_ = increment; }

void SpinEdit::setValue(double value) {
    const bool changed = value != value_;
    value_ = value;
    showValue();
    if (changed) emit valueChanged(value_);
}

QString SpinEdit::textFromValue(double value) const {
    QString number = QString::fromStdString(params::formatOneDecimal(value, '.'));
    number.replace(QLatin1Char('.'), locale().decimalPoint());
    return number + QLatin1Char(' ') + unit_;
}

void SpinEdit::showValue() {
    lineEdit()->setText(textFromValue(value_));
}

double SpinEdit::userValue(double value) const {
    // Whole tenths: what the user sees is what the value holds, without the
    // binary drift of repeated steps (1.5 + 0.2 + 0.2 ...).
    const double rounded = std::round(value * 10.0) / 10.0;
    return std::clamp(rounded, minimum_, maximum_);
}

void SpinEdit::stepBy(int steps) {
    if (!isEnabled() || isReadOnly()) return;
    if (lineEdit()->isModified()) commitText();
    double stepped = userValue(value_ + steps * increment_);
    // A value the program put outside the range moves to the near limit.
    if (steps > 0 && stepped < value_) stepped = value_;
    if (steps < 0 && stepped > value_) stepped = value_;
    setValue(stepped);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    if (!isEnabled() || isReadOnly()) return StepNone;
    StepEnabled enabled = StepNone;
    if (value_ < maximum_) enabled |= StepUpEnabled;
    if (value_ > minimum_) enabled |= StepDownEnabled;
    return enabled;
}

QString SpinEdit::numberPart(const QString& text) const {
    QString number = text.trimmed();
    if (!unit_.isEmpty() && number.endsWith(unit_, Qt::CaseInsensitive)) {
        number.chop(unit_.size());
    }
    return number.trimmed();
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    const QString number = numberPart(input);
    if (number.isEmpty() || number == QLatin1String("-") || number == QLatin1String("+")) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    locale().toDouble(number, &ok);
    if (ok) return QValidator::Acceptable;
    // A number being typed: digits with at most one separator.
    const QString separator = locale().decimalPoint();
    QString rest = number;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) rest.remove(0, 1);
    int separators = 0;
    for (qsizetype index = 0; index < rest.size(); ++index) {
        if (rest.mid(index, separator.size()) == separator) {
            ++separators;
            index += separator.size() - 1;
        } else if (!rest.at(index).isDigit()) {
            return QValidator::Invalid;
        }
    }
    return separators <= 1 ? QValidator::Intermediate : QValidator::Invalid;
}

void SpinEdit::fixup(QString& input) const {
    bool ok = false;
    const double typed = locale().toDouble(numberPart(input), &ok);
    input = textFromValue(ok ? userValue(typed) : value_);
}

void SpinEdit::commitText() {
    bool ok = false;
    const double typed = locale().toDouble(numberPart(lineEdit()->text()), &ok);
    if (ok) {
        setValue(userValue(typed));
    } else {
        showValue();
    }
    lineEdit()->setModified(false);
}

void SpinEdit::changeEvent(QEvent* event) {
    QAbstractSpinBox::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) showValue();
}

}  // namespace ps::app
