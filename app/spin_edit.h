#pragma once
// A floating-point spin edit shown and edited as one decimal, a blank and a
// unit ("1.5 S", "60.0 %"), with the user's decimal separator.
//
// What the user does stays within range and step: arrow keys, the wheel and
// the step buttons add or subtract the increment and stop at the limits; a
// typed value is rounded to one decimal (the text is the value) and limited
// to the range when editing finishes; "." and "," are both read as the
// decimal separator, and an entry that is no number brings the previous
// value back. Leaving the edit without typing commits nothing. A value set by the program with
// setValue() is kept as given, also outside the range, and shown rounded
// (a QDoubleSpinBox would clamp it). A disabled edit takes no input.

#include <optional>

#include <QAbstractSpinBox>

namespace ps::app {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    // `unit` follows the number after one blank, e.g. "S" or "%".
    SpinEdit(const QString& unit, QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    void setIncrement(double increment);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double increment() const { return increment_; }
    const QString& unit() const { return unit_; }

    double value() const { return value_; }
    // Keeps `value` unchanged and shows it; emits valueChanged on a change.
    void setValue(double value);

    // The text shown for `value`: one decimal (rounded to nearest), locale
    // separator, blank, unit.
    QString textFromValue(double value) const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

    // The number in `text` (no unit): digits, an optional sign and at most
    // one decimal separator, "." or ","; nothing when it is not one.
    static std::optional<double> parseNumber(const QString& text);

signals:
    void valueChanged(double value);

protected:
    StepEnabled stepEnabled() const override;
    void changeEvent(QEvent* event) override;

private:
    // Takes the text the user typed (editing finished), or restores the
    // shown value when it is not a number.
    void commitText();
    void showValue();
    // Rounds to one decimal and limits to the range: a value the user made.
    double userValue(double value) const;
    // The typed number without unit and blanks, or an empty string.
    QString numberPart(const QString& text) const;

    QString unit_;
    double minimum_ = 0.0;
    double maximum_ = 99.0;
    double increment_ = 1.0;
    double value_ = 0.0;
    bool typed_ = false;  // the user typed since the value was last shown
};

}  // namespace ps::app
