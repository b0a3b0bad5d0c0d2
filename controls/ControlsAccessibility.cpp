// The accessibility factory of the drawn controls.

#include "controls/ControlsAccessibility.h"

#include <QAccessible>
#include <QWidget>

#include "controls/TALVENProgressBarAccessible.h"
#include "controls/TALVENTitleViewAccessible.h"
#include "controls/TALVENTreemapViewAccessible.h"

namespace {

// Called with each class name along the object's class chain, so subclasses
// of the controls are covered too.
QAccessibleInterface* controlsAccessibleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("TALVENProgressBar"))
        return new TALVENProgressBarAccessible(widget);
    if (className == QLatin1String("TALVENTitleView"))
        return new TALVENTitleViewAccessible(widget);
    if (className == QLatin1String("TALVENTreemapView"))
        return new TALVENTreemapViewAccessible(widget);
    return nullptr;
}

} // namespace

void installControlsAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlsAccessibleFactory);
        return true;
    }();
    (void)installed;
}
