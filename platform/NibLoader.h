// Loads the interface files (.ui) by name, makes our own classes through a
// registry, fills outlets, connects actions and sends awakeFromNib().
// Main thread only: registration, loading and the last result alike.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <type_traits>

// What one load produced and what went wrong on the way. A load with problems
// still hands back what it made; a file that cannot be read makes nothing.
struct NibLoadResult {
    QString nibName;
    QString filePath;            // the file that was read, empty when none was found
    QList<QObject*> topLevelObjects;
    QStringList problems;        // each "<file>: <what>", e.g. "Main.ui: missing outlet 'totalLabel' of TALVENOwner"

    bool loaded() const { return !topLevelObjects.isEmpty(); }
    bool ok() const { return loaded() && problems.isEmpty(); }
};

// How a file is read:
//
// - Lookup. "<name>.ui" is looked up in each bundle folder in turn (":/" by
//   default, the application's compiled-in resources).
//
// - Classes. A widget of a class registered with registerWidgetClass<T>() is
//   made by that registration; the .ui names it like any custom widget. Plain
//   QObject classes (the application delegate, controllers) are registered
//   with registerObjectClass<T>() and asked for by the top-level widget's
//   dynamic string property "nibObjects": space-separated "Class:objectName"
//   entries (a bare "Class" uses the class name as objectName). They are made
//   before outlets are filled, as children of the top-level widget, and
//   follow it in the top-level objects.
//
// - Outlets. An object's outlets are the Q_PROPERTYs of QObject-pointer type
//   declared by our own classes (not those inherited from Qt's). They are
//   filled by name: an outlet is set to the object of that objectName among
//   those the file made, after checking that its class fits the property's
//   type (a misfit is reported and left unset). The owner and each object
//   the file made are filled only from a file that concerns them: a file
//   their class lists outlets for with Q_CLASSINFO("outlets:<NibName>",
//   "a b c"), a file that made them, or a file bearing their class name. So
//   a section controller owning a table-cell file keeps its own outlets even
//   where the cell has subwidgets of the same names. Outlets reported as
//   missing when such a file has no object for them:
//     * the names the class lists for that file, when it lists some for any
//       file (the window controller: the main file and the preference
//       sheet); a name listed that is no outlet of the class is reported too;
//     * otherwise every outlet (a cell view and its file; a section
//       controller and the file of its name).
//
// - Actions. A made object's dynamic string property "action" names the
//   slot to call: "slotName" on the owner, or "objectName.slotName" on an
//   object the file made. Signals: QAbstractButton::clicked,
//   QAction::triggered, QButtonGroup::buttonClicked (a radio matrix: the
//   group is the sender, its checked button the selected row),
//   QComboBox::activated, QLineEdit::returnPressed. The slot takes no
//   argument or one QObject-pointer argument that receives the sender;
//   QObject::sender() also answers the control inside it. A missing slot, a
//   missing target or a control with no such signal is reported.
//
// - Awake. After a load that made something, every made NibOwner, then the
//   owner, gets awakeFromNib(). A failed load sends nothing. Loads made from
//   inside awakeFromNib nest; past 32 levels a load is refused and reported,
//   so an owner that forgets its first-run flag fails loudly instead of
//   overflowing the stack. Objects deleted by an awakeFromNib drop out of
//   the top-level objects.
//
// Problems go to qWarning() as well as to the result.
class NibLoader {
public:
    using WidgetFactory = std::function<QWidget*(QWidget* parent)>;
    using ObjectFactory = std::function<QObject*(QObject* parent)>;

    template <class T>
    static void registerWidgetClass(const QString& className)
    {
        static_assert(std::is_base_of_v<QWidget, T>, "a widget class must derive from QWidget");
        registerWidgetFactory(className, [](QWidget* parent) -> QWidget* {
            if constexpr (std::is_constructible_v<T, QWidget*>) {
                return new T(parent);
            } else {
                auto* widget = new T();
                widget->setParent(parent);
                return widget;
            }
        });
    }

    template <class T>
    static void registerObjectClass(const QString& className)
    {
        static_assert(std::is_base_of_v<QObject, T>, "an object class must derive from QObject");
        registerObjectFactory(className, [](QObject* parent) -> QObject* {
            if constexpr (std::is_constructible_v<T, QObject*>) {
                return new T(parent);
            } else {
                auto* object = new T();
                object->setParent(parent);
                return object;
            }
        });
    }

    static void registerWidgetFactory(const QString& className, WidgetFactory factory);
    static void registerObjectFactory(const QString& className, ObjectFactory factory);
    static bool isWidgetClassRegistered(const QString& className);
    static bool isObjectClassRegistered(const QString& className);
    // Used by the .ui reader; nullptr when the class is not registered.
    static QWidget* makeRegisteredWidget(const QString& className, QWidget* parent);
    static QObject* makeRegisteredObject(const QString& className, QObject* parent);

    // The folders searched for "<name>.ui", first match wins; ":/" by default.
    static QStringList bundleFolders();
    static void setBundleFolders(const QStringList& folders);
    static void addBundleFolder(const QString& folder);   // searched after the others
    // The path of "<name>.ui" in the bundle folders, or empty.
    static QString pathForNibNamed(const QString& name);

    // Loads "<name>.ui" with the given owner (may be null); its top-level
    // widget gets `parent`. Answers the top-level objects, empty on failure.
    // The caller owns what it gets (the top-level widget, with its parent if
    // one was given).
    static QList<QObject*> loadNibNamed(const QString& name, QObject* owner, QWidget* parent = nullptr);
    // The same, answering the whole result.
    static NibLoadResult loadNib(const QString& name, QObject* owner, QWidget* parent = nullptr);
    // The result of the last load that finished (after its awakeFromNib calls,
    // so a nested load made from awakeFromNib does not hide the outer one).
    static const NibLoadResult& lastLoadResult();

    // Loads the file, keeps the first top-level object `accepts` answers
    // true for, unparented, and deletes everything else the file made;
    // nullptr when nothing fits or the file does not load.
    static QObject* takeFirstTopLevelObject(const QString& name, QObject* owner,
                                            const std::function<bool(QObject*)>& accepts);
};

// The first top-level object of class T in the file "<name>.ui", made with
// that owner and handed to the caller, or nullptr (the table cells' loader).
template <class T>
T* tableCellViewWithNibNamed(const QString& name, QObject* owner)
{
    return static_cast<T*>(NibLoader::takeFirstTopLevelObject(
        name, owner, [](QObject* object) { return qobject_cast<T*>(object) != nullptr; }));
}
