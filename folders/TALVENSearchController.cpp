// The search field: starting, cancelling and installing filters of a result.
#include "folders/TALVENSearchController.h"

#include "folders/TALVENFolderSection.h"
#include "platform/Threads.h"
#include "scan/VNTSearchQuery.h"
#include "scan/VNTTreeFilter.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

TALVENSearchController::TALVENSearchController(TALVENFolderSection& section, QWidget* view, QBoxLayout* layout,
                                               int index)
    : QObject(&section), section_(section)
{
    bar_ = new QWidget(view);
    bar_->setObjectName(QStringLiteral("searchBar"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(bar_);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(QStringLiteral("Find by name, *.glob, >1G or <10M"));
    field_->setClearButtonEnabled(true);
    field_->setAccessibleName(QStringLiteral("Search"));
    field_->installEventFilter(this);
    countLabel_ = new QLabel(bar_);
    countLabel_->setObjectName(QStringLiteral("searchCountLabel"));
    row->addWidget(field_, 1);
    row->addWidget(countLabel_);
    bar_->hide();
    if (layout)
        layout->insertWidget(index, bar_);

    connect(field_, &QLineEdit::textChanged, this, [this] { startSearch(); });
    if (view) {
        auto* find = new QShortcut(QKeySequence::Find, view);
        // Anywhere in the window while this section is the one shown (Qt
        // leaves out the shortcuts of hidden widgets).
        find->setContext(Qt::WindowShortcut);
        connect(find, &QShortcut::activated, this, &TALVENSearchController::openField);
    }
}

TALVENSearchController::~TALVENSearchController()
{
    cancelRunning();
}

QString TALVENSearchController::matchesText(uint64_t matches)
{
    if (matches == 0)
        return QStringLiteral("No matches");
    if (matches == 1)
        return QStringLiteral("1 match");
    return QStringLiteral("%1 matches").arg(QLocale().toString(static_cast<qulonglong>(matches)));
}

void TALVENSearchController::openField()
{
    bar_->show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void TALVENSearchController::clearField()
{
    field_->clear(); // startSearch shows the whole result again
}

void TALVENSearchController::resultChanged()
{
    // The result the filter ran on is no longer the one on screen. A
    // cancelled scan shows no level: there is nothing to filter then.
    cancelRunning();
    base_.reset();
    filtered_.reset();
    if (!section_.drillResults()) {
        countLabel_->clear();
        return;
    }
    base_ = section_.scanResults();
    if (!field_->text().isEmpty())
        startSearch();
}

std::shared_ptr<VNTFileContainer> TALVENSearchController::sourceTree() const
{
    if (base_)
        return base_;
    if (std::shared_ptr<VNTFileContainer> newest = section_.scanResults())
        return newest;
    // While a scan runs the section holds no newest result, but the level
    // on screen keeps its tree, which stays browsable and searchable.
    const std::shared_ptr<VNTFileContainer> level = section_.drillResults();
    if (!level)
        return {};
    VNTFileContainer* root = level.get();
    while (root->parentContainer())
        root = root->parentContainer();
    return std::shared_ptr<VNTFileContainer>(level, root);
}

bool TALVENSearchController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (field_->text().isEmpty()) {
            bar_->hide();
            if (QWidget* table = section_.table())
                table->setFocus(Qt::OtherFocusReason);
        } else {
            clearField();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TALVENSearchController::cancelRunning()
{
    if (running_)
        running_->cancel.store(true, std::memory_order_relaxed);
    running_.reset();
}

void TALVENSearchController::startSearch()
{
    cancelRunning();
    const QString text = field_->text();
    const std::shared_ptr<VNTFileContainer> source = sourceTree();
    if (text.isEmpty() || !source) {
        countLabel_->clear();
        if (filtered_) {
            filtered_.reset();
            section_.showFilteredTree(source);
        }
        emit searchShown();
        return;
    }
    base_ = source;
    const QByteArray bytes = text.toUtf8();
    const VNTSearchQuery query = VNTSearchQuery::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    auto run = std::make_shared<Run>();
    running_ = run;
    QPointer<TALVENSearchController> self(this);
    const bool started = runInBackground([self, run, source, query] {
        auto result = std::make_shared<VNTTreeFilter::Result>(VNTTreeFilter::filter(*source, query, 0, &run->cancel));
        if (run->cancel.load(std::memory_order_relaxed))
            return; // a newer text took over; the tree is freed here, off the main thread
        runOnMainThread([self, run, source, result] {
            if (!self || self->running_ != run || !result->tree || self->base_ != source)
                return; // a newer text or result took over meanwhile
            self->running_.reset();
            self->filtered_ = result->tree;
            self->countLabel_->setText(matchesText(result->matches));
            self->section_.showFilteredTree(result->tree);
            emit self->searchShown();
        });
    });
    if (!started) {
        running_.reset();
        countLabel_->setText(QStringLiteral("No thread for the search"));
    }
}
