// Loads interface files by name and wires them to their owner: the class
// registry, outlets, actions and awakeFromNib().
#include "platform/NibLoader.h"

#include "platform/NibOwner.h"
#include "platform/UiLoader.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>

#include <optional>

namespace {

// Finds .ui files by name in the bundle folders, has them read, and ties the resulting objects to
// each other and to an owner. loadNib() runs the steps in a fixed order: read, make the extra
// objects, collect names, fill outlets, connect actions, then call awakeFromNib(). NibWiring
// carries the name table and the owner through the middle steps and appends problems to the
// result. The factories, the folders and the last result live in one registry shared by the whole
// process and used without a lock.
struct Registry {
    QHash<QString, NibLoader::WidgetFactory> widgets;
    QHash<QString, NibLoader::ObjectFactory> objects;
    QStringList bundleFolders{QStringLiteral(":/")};
    NibLoadResult lastResult;
};

Registry& registry()
{
    // Built on first use, so a registration made during another file's static initialisation still
    // finds it ready.
    static Registry shared;
    return shared;
}

const QString kOutletsInfoPrefix = QStringLiteral("outlets:");
const char* const kActionProperty = "action";
const char* const kNibObjectsProperty = "nibObjects";
// Depths 0 to 31 may load; a load that starts at depth 32 is refused.
constexpr int kMaximumNesting = 32;

// Counts the loads whose awakeFromNib calls are running.
class NestingGuard {
public:
    NestingGuard() { ++depth_; }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    static int depth() { return depth_; }

private:
    // One count for the whole process, since nested loads come from separate loadNib() calls that
    // share nothing else.
    static inline int depth_ = 0;
};

QStringList splitNames(const QString& text)
{
    // Runs of blanks and line breaks count as one separator, so "a  b" gives two names and blank
    // text gives none.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Qt's own classes are named "Q" and a capital; their pointer properties are
// not outlets of ours.
bool isQtClass(const QMetaObject* meta)
{
    const char* name = meta->className();
    // Reading name[1] is fine for a class named just "Q", as it is then the closing zero.
    // "QWidget" matches; "Quote" does not, because its second letter is small.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

QList<QMetaProperty> outletsOf(const QMetaObject* meta)
{
    QList<QMetaProperty> outlets;
    // Climbs from the object's own class and stops at the first Qt class, so outlets of our
    // intermediate base classes are found too.
    for (const QMetaObject* m = meta; m && !isQtClass(m); m = m->superClass()) {
        for (int i = m->propertyOffset(); i < m->propertyOffset() + m->propertyCount(); ++i) {
            const QMetaProperty property = m->property(i);
            // The pointed-to class must have a meta object, because fillOutlets() checks the found
            // object against it.
            if (property.isWritable() && (property.metaType().flags() & QMetaType::PointerToQObject)
                && property.metaType().metaObject())
                outlets.append(property);
        }
    }
    return outlets;
}

// The per-file outlet lists a class declares, keyed by file name.
QHash<QString, QStringList> outletListsOf(const QMetaObject* meta)
{
    QHash<QString, QStringList> lists;
    // The count includes class infos inherited from base classes, so lists declared there take
    // part. Several entries for the same file are joined.
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        const QString key = QString::fromLatin1(info.name());
        if (key.startsWith(kOutletsInfoPrefix))
            lists[key.mid(kOutletsInfoPrefix.size())] += splitNames(QString::fromUtf8(info.value()));
    }
    return lists;
}

QString describe(const QObject* object)
{
    const QString name = object->objectName();
    const QString className = QString::fromLatin1(object->metaObject()->className());
    return name.isEmpty() ? className : QStringLiteral("%1 '%2'").arg(className, name);
}

// Serves a single loadNib() call and writes into that call's result, which must outlive it.
// addNamed() has to be called for every object before fillOutlets() or connectAction(), since both
// look names up in the table.
class NibWiring {
public:
    NibWiring(NibLoadResult& result, QObject* owner, const QString& fileName)
        : result_(result)
        , owner_(owner)
        , fileName_(fileName)
    {
    }

    void report(const QString& what) { result_.problems.append(fileName_ + QStringLiteral(": ") + what); }

    void addNamed(QObject* object)
    {
        const QString name = object->objectName();
        // The first object of a name keeps it; later ones with the same name cannot be reached by
        // outlets or actions. Nameless objects are left out.
        if (!name.isEmpty() && !named_.contains(name))
            named_.insert(name, object);
    }

    void fillOutlets(QObject* target, bool madeByFile)
    {
        const QMetaObject* meta = target->metaObject();
        const QList<QMetaProperty> outlets = outletsOf(meta);
        const QHash<QString, QStringList> lists = outletListsOf(meta);
        const QString className = QString::fromLatin1(meta->className());
        const bool listed = lists.contains(nibName());
        // The owner arrives with madeByFile false. If this file does not concern it, it leaves
        // here with its outlets untouched, even where names would match.
        if (!listed && !madeByFile && className != nibName())
            return;

        // Decides only what is reported, not what is filled. A class that lists outlets just for
        // other files leaves this empty: its outlets are still set here when the names match, but
        // gaps pass silently.
        QStringList required;
        if (listed)
            required = lists.value(nibName());
        else if (lists.isEmpty())
            for (const QMetaProperty& outlet : outlets)
                required.append(QString::fromLatin1(outlet.name()));

        QStringList declared;
        for (const QMetaProperty& outlet : outlets) {
            const QString name = QString::fromLatin1(outlet.name());
            declared.append(name);
            QObject* object = named_.value(name);
            if (!object) {
                if (required.contains(name))
                    report(QStringLiteral("missing outlet '%1' of %2").arg(name, describe(target)));
                // The property is not cleared, so it keeps the value it had before the load.
                continue;
            }
            const QMetaObject* wanted = outlet.metaType().metaObject();
            // The write below hands over the bare pointer as the property's type, so an object of
            // another class has to be stopped here.
            if (!object->metaObject()->inherits(wanted)) {
                report(QStringLiteral("outlet '%1' of %2 wants a %3 but the file's '%1' is a %4")
                           .arg(name, describe(target), QString::fromLatin1(wanted->className()),
                                QString::fromLatin1(object->metaObject()->className())));
                continue;
            }
            // Every class on the path is a QObject first, so the pointer
            // needs no adjusting to the property's type.
            if (!outlet.write(target, QVariant(outlet.metaType(), &object)))
                report(QStringLiteral("outlet '%1' of %2 could not be set").arg(name, describe(target)));
        }
        // Finds listed names that match no property, such as a misspelt one. Without a list the
        // required names come from the outlets themselves, so nothing can be reported.
        for (const QString& name : required) {
            if (!declared.contains(name))
                report(QStringLiteral("%1 lists outlet '%2' but declares no such outlet").arg(className, name));
        }
    }

    void connectAction(QObject* control)
    {
        // An object without this property gives an invalid value and is passed over quietly, which
        // lets loadNib() offer every made object.
        const QVariant value = control->property(kActionProperty);
        if (!value.isValid())
            return;
        const QString action = value.toString().trimmed();
        if (action.isEmpty())
            return;

        QObject* target = owner_;
        QString slotName = action;
        // Split at the first dot: "panel.show" calls show() on the object named "panel". This form
        // does not need an owner.
        const qsizetype dot = action.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            target = named_.value(action.left(dot));
            slotName = action.mid(dot + 1);
            if (!target) {
                report(QStringLiteral("action '%1' of %2: the file has no object '%3'")
                           .arg(action, describe(control), action.left(dot)));
                return;
            }
        } else if (!target) {
            report(QStringLiteral("action '%1' of %2: the file has no owner").arg(action, describe(control)));
            return;
        }

        // The slot is looked up while loading, so a wrong name is reported at once and not at the
        // first click.
        const std::optional<QMetaMethod> slot = findSlot(target, slotName, control);
        if (!slot) {
            report(QStringLiteral("action '%1' of %2: %3 has no slot %4() or %4(QObject*)")
                       .arg(action, describe(control), describe(target), slotName));
            return;
        }
        if (!connectSignal(control, target, *slot))
            report(QStringLiteral("action '%1' of %2: this kind of control sends no action")
                       .arg(action, describe(control)));
    }

private:
    // Drops only the last suffix: "Main.ui" gives "Main" and "a.b.ui" gives "a.b". Outlet lists
    // and class names are compared with this form.
    QString nibName() const { return QFileInfo(fileName_).completeBaseName(); }

    // A slot (or invokable) of that name taking nothing, or one pointer the
    // control can be passed as; the latter is preferred.
    static std::optional<QMetaMethod> findSlot(QObject* target, const QString& slotName, QObject* control)
    {
        const QMetaObject* meta = target->metaObject();
        std::optional<QMetaMethod> withoutArgument;
        // Starting from 0 includes inherited methods, base classes first.
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Slot && method.methodType() != QMetaMethod::Method)
                continue;
            if (QString::fromLatin1(method.name()) != slotName)
                continue;
            if (method.parameterCount() == 0) {
                // Remembered while the search goes on, so a later match, from a more derived
                // class, replaces an earlier one. With save() and save(QObject*) both present, the
                // second is chosen.
                withoutArgument = method;
            } else if (method.parameterCount() == 1) {
                const QMetaType type = method.parameterMetaType(0);
                // The control must be of the parameter's class or derived from it: a QPushButton
                // fits a QAbstractButton* parameter but not a QLineEdit* one. Other one-argument
                // overloads are ignored.
                if ((type.flags() & QMetaType::PointerToQObject) && type.metaObject()
                    && control->metaObject()->inherits(type.metaObject()))
                    return method;
            }
        }
        return withoutArgument;
    }

    static void invoke(QObject* target, const QMetaMethod& slot, QObject* control)
    {
        // Entry 0 is the place for a return value, which is not wanted. Entry 1 is the address of
        // the argument, hence a pointer to the pointer; a slot without parameters does not read
        // it.
        void* arguments[] = {nullptr, &control};
        QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, slot.methodIndex(), arguments);
    }

    // The connection runs in the target's context, so QObject::sender()
    // answers the control inside the slot as well.
    static bool connectSignal(QObject* control, QObject* target, const QMetaMethod& slot)
    {
        // The target may be captured as a plain pointer because the connection ends when its
        // context object is destroyed. The control has no such tie to the call, so it is tracked
        // and checked.
        QPointer<QObject> sender(control);
        auto call = [target, slot, sender]() {
            if (sender)
                invoke(target, slot, sender.data());
        };
        // A check box or radio button follows its checked state however it
        // changes: a click, the keyboard, or the accessibility bus's Toggle,
        // which calls toggle() and sends no click.
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
            QObject::connect(button, &QAbstractButton::toggled, target, call);
        else if (button)
            QObject::connect(button, &QAbstractButton::clicked, target, call);
        else if (auto* menuAction = qobject_cast<QAction*>(control))
            QObject::connect(menuAction, &QAction::triggered, target, call);
        else if (auto* group = qobject_cast<QButtonGroup*>(control))
            // Once for each button that comes on, whatever turned it on.
            QObject::connect(group, &QButtonGroup::buttonToggled, target, [call](QAbstractButton*, bool checked) {
                // Moving from one radio button to another signals twice, once for the button going
                // off and once for the one coming on. Only the second calls the slot.
                if (checked)
                    call();
            });
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            QObject::connect(combo, &QComboBox::activated, target, call);
        else if (auto* field = qobject_cast<QLineEdit*>(control))
            QObject::connect(field, &QLineEdit::returnPressed, target, call);
        else
            return false;
        return true;
    }

    NibLoadResult& result_;
    // May be null; an action without a dot is then reported instead of connected.
    QObject* owner_;
    QString fileName_;
    // Plain pointers are enough, as the table is last read before awakeFromNib() gets a chance to
    // delete anything.
    QHash<QString, QObject*> named_;
};

// Every way out of loadNib() calls this once. On success that is before the awake calls, so an
// outer file's warnings come before those of files nested in it.
void warnAbout(const NibLoadResult& result)
{
    for (const QString& problem : result.problems)
        qWarning().noquote() << "Interface file" << problem;
}

} // namespace

void NibLoader::registerWidgetFactory(const QString& className, WidgetFactory factory)
{
    // Registering a name again replaces its earlier factory.
    registry().widgets.insert(className, std::move(factory));
}

void NibLoader::registerObjectFactory(const QString& className, ObjectFactory factory)
{
    registry().objects.insert(className, std::move(factory));
}

bool NibLoader::isWidgetClassRegistered(const QString& className)
{
    return registry().widgets.contains(className);
}

bool NibLoader::isObjectClassRegistered(const QString& className)
{
    return registry().objects.contains(className);
}

QWidget* NibLoader::makeRegisteredWidget(const QString& className, QWidget* parent)
{
    const auto found = registry().widgets.constFind(className);
    // An unregistered class gives nullptr and no report; the caller decides what that means.
    return found == registry().widgets.constEnd() ? nullptr : (*found)(parent);
}

QObject* NibLoader::makeRegisteredObject(const QString& className, QObject* parent)
{
    const auto found = registry().objects.constFind(className);
    return found == registry().objects.constEnd() ? nullptr : (*found)(parent);
}

QStringList NibLoader::bundleFolders()
{
    return registry().bundleFolders;
}

void NibLoader::setBundleFolders(const QStringList& folders)
{
    registry().bundleFolders = folders;
}

void NibLoader::addBundleFolder(const QString& folder)
{
    // A folder already in the list keeps its place, so adding it again does not change the search
    // order.
    if (!registry().bundleFolders.contains(folder))
        registry().bundleFolders.append(folder);
}

QString NibLoader::pathForNibNamed(const QString& name)
{
    // A name with a slash is refused, which keeps the lookup to files directly inside a bundle
    // folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // "Main" and "Main.ui" both lead to "Main.ui".
    const QString fileName = name.endsWith(QLatin1String(".ui")) ? name : name + QStringLiteral(".ui");
    for (const QString& folder : registry().bundleFolders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QList<QObject*> NibLoader::loadNibNamed(const QString& name, QObject* owner, QWidget* parent)
{
    return loadNib(name, owner, parent).topLevelObjects;
}

NibLoadResult NibLoader::loadNib(const QString& name, QObject* owner, QWidget* parent)
{
    NibLoadResult result;
    result.nibName = name;
    result.filePath = pathForNibNamed(name);
    // Worked out apart from the path, so a problem can still name the file when no folder has it.
    const QString fileName = name.endsWith(QLatin1String(".ui")) ? name : name + QStringLiteral(".ui");
    NibWiring wiring(result, owner, fileName);

    // Only loads in their awake phase are counted, so any number of loads made one after another
    // stay at the same depth.
    if (NestingGuard::depth() >= kMaximumNesting) {
        // An owner that loads a file it owns from awakeFromNib without a
        // first-run flag would otherwise recurse until the stack runs out.
        wiring.report(QStringLiteral("not loaded: interface files loaded from awakeFromNib nest more than %1 deep")
                          .arg(kMaximumNesting));
        warnAbout(result);
        registry().lastResult = result;
        return result;
    }

    QFile file(result.filePath);
    // The path is tested first, so a QFile without a name is not opened.
    if (result.filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        wiring.report(QStringLiteral("no such interface file in %1").arg(registry().bundleFolders.join(QLatin1Char(' '))));
        warnAbout(result);
        registry().lastResult = result;
        return result;
    }

    UiLoader reader;
    QWidget* top = reader.load(&file, parent);
    // Returning before any top-level object is added makes loaded() answer false.
    if (!top) {
        wiring.report(QStringLiteral("cannot be read: %1").arg(reader.errorString()));
        warnAbout(result);
        registry().lastResult = result;
        return result;
    }
    // Unknown classes are reported but do not stop the load; the rest of the file is still wired.
    for (const QString& className : reader.unknownClasses())
        wiring.report(QStringLiteral("class '%1' is neither registered nor one of Qt's").arg(className));

    QList<QObject*> made = reader.madeObjects();
    result.topLevelObjects.append(top);

    const QStringList entries = splitNames(top->property(kNibObjectsProperty).toString());
    for (const QString& entry : entries) {
        // "Foo:bar" makes a Foo named "bar"; plain "Foo" makes a Foo named "Foo".
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString className = colon < 0 ? entry : entry.left(colon);
        const QString objectName = colon < 0 ? entry : entry.mid(colon + 1);
        // As a child of the top widget the object is deleted with it, so the caller has only the
        // widget to look after.
        QObject* object = makeRegisteredObject(className, top);
        if (!object) {
            wiring.report(QStringLiteral("object '%1' asks for class '%2', which is not registered").arg(objectName, className));
            continue;
        }
        object->setObjectName(objectName);
        // From here on it is treated like the objects from the file: it is named, gets outlets and
        // actions, and is awakened.
        made.append(object);
        result.topLevelObjects.append(object);
    }

    // All names go in before any outlet is filled, so an object can refer to one that was made
    // after it.
    for (QObject* object : made)
        wiring.addNamed(object);
    // Button groups (radio matrices) are made by the reader without asking us.
    const QList<QButtonGroup*> groups = top->findChildren<QButtonGroup*>();
    for (QButtonGroup* group : groups) {
        wiring.addNamed(group);
        // A group that came with the reader's list must not be added again, or its action would be
        // connected twice and its slot called twice.
        if (!made.contains(group))
            made.append(group);
    }

    // Writing an outlet runs the property's setter, and other outlets may still be unset then.
    // Work that needs all of them belongs in awakeFromNib().
    for (QObject* object : made)
        wiring.fillOutlets(object, true);
    if (owner)
        wiring.fillOutlets(owner, false);
    for (QObject* object : made)
        wiring.connectAction(object);

    warnAbout(result);

    // awakeFromNib may load further files or even delete what this one
    // made, or the owner.
    const QPointer<QObject> guardedOwner(owner);
    // Copied into tracking pointers before the first call, so an object deleted by an earlier
    // awakeFromNib() reads as null when its turn comes.
    const QList<QPointer<QObject>> toAwake(made.begin(), made.end());
    const QList<QPointer<QObject>> topLevel(result.topLevelObjects.begin(), result.topLevelObjects.end());
    {
        const NestingGuard nesting;
        for (const QPointer<QObject>& object : toAwake) {
            // The cast asks the object itself whether it is a NibOwner; others are passed over.
            if (auto* nibOwner = object ? dynamic_cast<NibOwner*>(object.data()) : nullptr)
                nibOwner->awakeFromNib();
        }
        // The owner comes last, when the made objects have already been awakened.
        if (auto* nibOwner = guardedOwner ? dynamic_cast<NibOwner*>(guardedOwner.data()) : nullptr)
            nibOwner->awakeFromNib();
    }
    // Rebuilt from the tracked pointers in the same order, so the caller gets no pointer to an
    // object deleted meanwhile.
    result.topLevelObjects.clear();
    for (const QPointer<QObject>& object : topLevel) {
        if (object)
            result.topLevelObjects.append(object.data());
    }

    registry().lastResult = result;
    return result;
}

const NibLoadResult& NibLoader::lastLoadResult()
{
    // A reference to the shared record, which the next load to finish overwrites. Copy it to keep
    // it across another load.
    return registry().lastResult;
}

QObject* NibLoader::takeFirstTopLevelObject(const QString& name, QObject* owner,
                                            const std::function<bool(QObject*)>& accepts)
{
    const NibLoadResult result = loadNib(name, owner, nullptr);
    QObject* chosen = nullptr;
    // The top-level widget is offered first, then the "nibObjects" entries in their written order.
    // All of them have already had their awakeFromNib() calls.
    for (QObject* object : result.topLevelObjects) {
        if (accepts(object)) {
            chosen = object;
            break;
        }
    }
    // An object from "nibObjects" is a child of the top widget and would be deleted with it below,
    // so it is detached first.
    if (chosen && chosen->parent())
        chosen->setParent(nullptr);
    // Only the top-level widget is unparented; deleting it takes the rest.
    QList<QPointer<QObject>> rest(result.topLevelObjects.begin(), result.topLevelObjects.end());
    for (const QPointer<QObject>& object : rest) {
        // With widget T and objects A and B, choosing A deletes T, which takes B along and empties
        // B's pointer in this list. When T itself is chosen, A and B have a parent and stay with
        // it.
        if (object && object != chosen && !object->parent())
            delete object.data();
    }
    return chosen;
}
