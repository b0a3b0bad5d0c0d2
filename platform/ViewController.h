// The base of a controller that owns one view made from the interface file
// of its name, loaded on first use with the controller as owner.
// Main thread only.
#pragma once

#include "platform/NibOwner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class ViewController : public QObject, public NibOwner {
    Q_OBJECT
    // The file's root widget is named "view"; a subclass may declare more outlets.
    Q_PROPERTY(QWidget* view MEMBER view_)

public:
    explicit ViewController(const QString& nibName, QObject* parent = nullptr);
    // Deletes the view when nothing else has taken it in.
    ~ViewController() override;

    QString nibName() const { return nibName_; }

    // The root view, loading the file the first time; nullptr when the file
    // cannot be loaded (the problem is logged by the loader).
    QWidget* view();
    bool isViewLoaded() const { return loaded_; }

private:
    QString nibName_;
    QPointer<QWidget> view_;
    bool loaded_ = false;
};
