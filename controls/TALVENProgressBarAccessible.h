// What assistive technology learns of a share bar: a progress bar whose value
// is its fill in percent, with the same text as the bar's tooltip.
// Main thread only.
#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class TALVENProgressBar;

class TALVENProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TALVENProgressBarAccessible(QWidget* bar);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    // The fill in percent, 0 to 100 for a full track; not clamped, like the
    // bar itself. The value is the bar's to set, not the user's.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    TALVENProgressBar* bar() const;
};
