#include "app/spin_edit.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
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
    typed_ = false;
}

double SpinEdit::userValue(double value) const {
    // Whole tenths: what the user sees is what the value holds, without the
    // binary drift of repeated steps (1.5 + 0.2 + 0.2 ...).
    const double rounded = std::round(value * 10.0) / 10.0;
    return std::clamp(rounded, minimum_, maximum_);
}

void SpinEdit::stepBy(int steps) {
    if (!isEnabled() || isReadOnly()) return;
    if (typed_) commitText();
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

std::optional<double> SpinEdit::parseNumber(const QString& text) {
    // Digits with an optional sign and at most one decimal separator, '.'
    // or ',' whatever the locale: a user typing "2,5" in an English locale
    // or "3.5" in a German one means two and a half, never a thousands group.
    QString number = text;
    if (number.startsWith(QLatin1Char('-')) || number.startsWith(QLatin1Char('+'))) number.remove(0, 1);
    int separators = 0;
    int digits = 0;
    for (QChar& character : number) {
        if (character == QLatin1Char('.') || character == QLatin1Char(',')) {
            ++separators;
            character = QLatin1Char('.');
        } else if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (separators > 1 || digits == 0) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok) return std::nullopt;
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    const QString number = numberPart(input);
    if (parseNumber(number)) return QValidator::Acceptable;
    // A number being typed: nothing yet, a sign, a separator alone.
    static const QStringList partial{QString(), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("."),
                                     QStringLiteral(","), QStringLiteral("-."), QStringLiteral("-,"),
                                     QStringLiteral("+."), QStringLiteral("+,")};
    return partial.contains(number) ? QValidator::Intermediate : QValidator::Invalid;
}

void SpinEdit::fixup(QString& input) const {
    const std::optional<double> typed = parseNumber(numberPart(input));
    input = textFromValue(typed ? userValue(*typed) : value_);
}

void SpinEdit::commitText() {
    // Leaving the edit or pressing Enter without typing changes nothing: a
    // value the program set stays exactly as set, not as it is shown.
    if (!typed_) return;
    const std::optional<double> typed = parseNumber(numberPart(lineEdit()->text()));
    if (typed) {
        setValue(userValue(*typed));
    } else {
        showValue();  // unreadable: the previous value again
    }
    typed_ = false;
}

void SpinEdit::changeEvent(QEvent* event) {
    QAbstractSpinBox::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) showValue();
}

}  // namespace ps::app
