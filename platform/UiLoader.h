// The .ui reader behind NibLoader: a QUiLoader that makes registered classes
// and remembers every object it made, in file order. Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUiLoader>

class UiLoader : public QUiLoader {
    Q_OBJECT
public:
    explicit UiLoader(QObject* parent = nullptr);

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
    QLayout* createLayout(const QString& className, QObject* parent = nullptr,
                          const QString& name = QString()) override;
    QActionGroup* createActionGroup(QObject* parent = nullptr, const QString& name = QString()) override;
    QAction* createAction(QObject* parent = nullptr, const QString& name = QString()) override;

    // Widgets, layouts, actions and action groups made by the last load().
    QList<QObject*> madeObjects() const;
    // Classes the file asked for that are neither registered nor Qt's; the
    // reader falls back to their declared base class.
    const QStringList& unknownClasses() const { return unknownClasses_; }

private:
    void remember(QObject* object);

    QList<QPointer<QObject>> made_;
    QStringList unknownClasses_;
    bool fellBack_ = false;
};
