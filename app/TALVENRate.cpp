// Launch counting per version in the user defaults, and the one question.

#include "app/TALVENRate.h"

#include "platform/Alert.h"
#include "platform/Launcher.h"
#include "platform/UserDefaults.h"

#include "VantoryBuildInfo.h"

#include <QEvent>
#include <QRegularExpression>

namespace {

const QString kVersionKey = QStringLiteral("TALVENRate_version_num");
const QString kRunCountKey = QStringLiteral("TALVENRate_run_count");

TALVENRate::AlertRunner& alertRunner()
{
    static TALVENRate::AlertRunner runner;
    return runner;
}

} // namespace

TALVENRate::TALVENRate(const QString& appId, QObject* parent)
    : TALVENRate(appId, UserDefaults::standardUserDefaults(), parent)
{
}

TALVENRate::TALVENRate(const QString& appId, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , mAppName(QStringLiteral(VANTORY_APP_NAME))
    , mAppId(appId)
{
    const QString stored = defaults_.stringForKey(kVersionKey);
    const QString current = QStringLiteral(VANTORY_VERSION);
    mRunCount = defaults_.integerForKey(kRunCountKey);

    // A null stored version (never recorded) never equals the current one.
    const bool sameVersion = !stored.isNull() && stored == current;
    if (sameVersion && mRunCount <= 8) {
        ++mRunCount;
        defaults_.setInteger(mRunCount, kRunCountKey);
    } else if (!sameVersion) {
        mRunCount = 0;
        defaults_.setInteger(0, kRunCountKey);
        defaults_.setObject(current, kVersionKey);
    }
    // The writes are left for the user defaults to save later.
}

void TALVENRate::checkRateAndReview(QWidget* window)
{
    if (mRunCount < 3 || mRunCount > 8)
        return;
    if (!window || window->isVisible()) {
        rateAndReviewAlert(window);
        return;
    }
    // Asked while the window is being set up: the question comes over it
    // once it is on screen, never alone before it.
    waitingFor_ = window;
    window->installEventFilter(this);
}

bool TALVENRate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == waitingFor_ && event->type() == QEvent::Show) {
        waitingFor_->removeEventFilter(this);
        // After the show has gone through, so that the window is mapped
        // and painted under the alert.
        QMetaObject::invokeMethod(
            this,
            [this, window = waitingFor_] {
                if (window)
                    rateAndReviewAlert(window);
            },
            Qt::QueuedConnection);
        waitingFor_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void TALVENRate::rateAndReviewAlert(QWidget* window)
{
    Alert alert;
    alert.setMessageText(QStringLiteral("%1 - Rate and Review").arg(mAppName));
    alert.setInformativeText(
        QStringLiteral("If you enjoy using %1 please take a moment to rate and review. Thank you.").arg(mAppName));
    alert.addButtonWithTitle(QStringLiteral("Yes"));
    alert.addButtonWithTitle(QStringLiteral("Not now"));
    alert.setEscapeButtonIndex(1);
    alert.setAlertStyle(Alert::Informational);

    if (alertRunner()) {
        answered(alertRunner()(alert));
        return;
    }
    QPointer<TALVENRate> self = this;
    alert.beginModalOverWindow(window, [self](int returnCode) {
        if (self)
            self->answered(returnCode);
    });
}

void TALVENRate::answered(int returnCode)
{
    if (returnCode == Alert::FirstButtonReturn) {
        setRunCount(kAnsweredYes);
        doRateAndReview();
    } else {
        // "Not now", Escape, the close button, and an alert closed by code
        // all ask again later.
        setRunCount(0);
    }
}

void TALVENRate::doRateAndReview()
{
    Launcher::openUrl(storePageUrl(mAppId, defaults_));
}

void TALVENRate::setRunCount(int32_t count)
{
    defaults_.setInteger(count, kRunCountKey);
    defaults_.synchronize();
    mRunCount = count;
}

QUrl TALVENRate::storePageUrl(const QString& appId, const UserDefaults& defaults)
{
    QString prefix = defaults.stringForKey(storePagePrefixKey());
    if (prefix.isNull())
        prefix = defaultStorePagePrefix();
    // After a bare "scheme://" the id would be the address's host name, which
    // is folded to lower case; AppStream ids are case-sensitive, so the id
    // follows "scheme:" instead, as in "appstream:org.vantory.Vantory".
    static const QRegularExpression bareScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://$"));
    if (bareScheme.match(prefix).hasMatch())
        prefix.chop(2);
    return QUrl(prefix + appId);
}

void TALVENRate::setAlertRunner(AlertRunner runner)
{
    alertRunner() = std::move(runner);
}
