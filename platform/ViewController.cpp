// Loads a controller's view from its interface file on first use.

#include "platform/ViewController.h"

#include "platform/NibLoader.h"

ViewController::ViewController(const QString& nibName, QObject* parent)
    : QObject(parent)
    , nibName_(nibName)
{
}

ViewController::~ViewController()
{
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* ViewController::view()
{
    if (!loaded_) {
        loaded_ = true;
        const QList<QObject*> made = NibLoader::loadNibNamed(nibName_, this);
        // The outlet names the root; a file without one still gives its first widget.
        QWidget* root = nullptr;
        for (QObject* object : made) {
            if (auto* widget = qobject_cast<QWidget*>(object); widget && !root)
                root = widget;
        }
        if (!view_)
            view_ = root;
        // Anything else the file made at top level goes with the view, or
        // with the controller when there is no view.
        for (QObject* object : made) {
            if (object == view_.data() || object->parent())
                continue;
            if (auto* widget = qobject_cast<QWidget*>(object))
                view_ ? widget->setParent(view_) : widget->deleteLater();
            else
                object->setParent(this);
        }
    }
    return view_;
}
