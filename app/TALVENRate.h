// The rate-and-review prompt: counts the launches of this version and, from
// the fourth one on until answered, asks once per launch in an
// application-modal alert over the main window, once that window is up.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>

class Alert;
class UserDefaults;

class TALVENRate : public QObject {
    Q_OBJECT

public:
    // The count that means "answered Yes for this version".
    static constexpr int32_t kAnsweredYes = 9;

    // Moves the launch count of the running version in the standard user
    // defaults (or the given ones, which must outlive the prompt).
    explicit TALVENRate(const QString& appId, QObject* parent = nullptr);
    TALVENRate(const QString& appId, UserDefaults& defaults, QObject* parent = nullptr);

    // Shows the alert when the count lies from 3 to 8: over `window` as
    // soon as it is on screen (at once when it already is), or on its own
    // for a null window.
    void checkRateAndReview(QWidget* window = nullptr);
    // Shows the alert over `window` and acts on the answer when it comes;
    // Escape and the alert's close button answer "Not now".
    void rateAndReviewAlert(QWidget* window = nullptr);
    // Opens the application's store page.
    void doRateAndReview();

    int32_t getRunCount() const { return mRunCount; }
    // Writes the count, synchronises the user defaults, then keeps it.
    void setRunCount(int32_t count);

    QString appName() const { return mAppName; }
    QString appId() const { return mAppId; }

    // The store page of an application id: the prefix setting
    // "appStoreURLPrefix" (default "appstream:") followed by the id, which
    // keeps its letters as written. A prefix that is only "scheme://" is
    // taken as "scheme:", since the id would otherwise be a host name.
    static QUrl storePageUrl(const QString& appId, const UserDefaults& defaults);
    static QString storePagePrefixKey() { return QStringLiteral("appStoreURLPrefix"); }
    static QString defaultStorePagePrefix() { return QStringLiteral("appstream:"); }

    // Shows the alert and answers the chosen button's return code. The
    // default runs it application-modal (Alert::runModal); tests answer it
    // without a dialog. An empty function puts back the default.
    using AlertRunner = std::function<int(const Alert& alert)>;
    static void setAlertRunner(AlertRunner runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answered(int returnCode);

    UserDefaults& defaults_;
    // The window the alert waits for, until it is shown.
    QPointer<QWidget> waitingFor_;
    int32_t mRunCount = 0;
    QString mAppName;
    QString mAppId;
};
