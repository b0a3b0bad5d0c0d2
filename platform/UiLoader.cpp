// The .ui reader behind NibLoader.
#include "platform/UiLoader.h"

#include "platform/NibLoader.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLayout>

UiLoader::UiLoader(QObject* parent)
    : QUiLoader(parent)
{
    // Plugins would let a stray designer plugin on the machine make widgets
    // that our registry does not know about.
    clearPluginPaths();
}

QWidget* UiLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    // Re-entered while the base class makes a widget: the outer class was
    // unknown and the reader is falling back to its declared base class.
    fellBack_ = true;
    QWidget* widget = NibLoader::makeRegisteredWidget(className, parent);
    if (widget) {
        widget->setObjectName(name);
    } else {
        fellBack_ = false;
        widget = QUiLoader::createWidget(className, parent, name);
        if ((!widget || fellBack_) && !unknownClasses_.contains(className))
            unknownClasses_.append(className);
    }
    fellBack_ = true;
    // Labels show names, paths and volume labels: plain text unless the file
    // says otherwise (its textFormat property is set after this).
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setTextFormat(Qt::PlainText);
    remember(widget);
    return widget;
}

QLayout* UiLoader::createLayout(const QString& className, QObject* parent, const QString& name)
{
    QLayout* layout = QUiLoader::createLayout(className, parent, name);
    remember(layout);
    return layout;
}

QActionGroup* UiLoader::createActionGroup(QObject* parent, const QString& name)
{
    QActionGroup* group = QUiLoader::createActionGroup(parent, name);
    remember(group);
    return group;
}

QAction* UiLoader::createAction(QObject* parent, const QString& name)
{
    QAction* action = QUiLoader::createAction(parent, name);
    remember(action);
    return action;
}

QList<QObject*> UiLoader::madeObjects() const
{
    QList<QObject*> objects;
    objects.reserve(made_.size());
    for (const QPointer<QObject>& object : made_) {
        if (object)
            objects.append(object.data());
    }
    return objects;
}

void UiLoader::remember(QObject* object)
{
    // An unknown custom class comes back here a second time as its base class.
    if (object && !made_.contains(object))
        made_.append(object);
}
