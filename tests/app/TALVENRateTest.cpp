// The rate prompt: launch counting per version, when the question comes, and
// what each answer stores and opens. The alert is answered through the
// prompt's alert runner, so nothing blocks.

#include "app/TALVENRate.h"
#include "platform/Alert.h"
#include "platform/Launcher.h"
#include "platform/UserDefaults.h"

#include "VantoryBuildInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Runs the rate prompt against a settings file in a temporary folder, while two callbacks note the
// links it opens and the alerts it shows and supply the replies. The starting state goes into the
// defaults first, then a prompt is made on them, and checkRateAndReview decides whether the
// question comes. The moved count can be read between those last two steps, before an answer
// overwrites it. A later launch is simply another prompt on the same defaults, so the stored
// values carry the history from one to the next.
const QString kVersionKey = QStringLiteral("TALVENRate_version_num");
const QString kCountKey = QStringLiteral("TALVENRate_run_count");
const QString kCurrent = QStringLiteral(VANTORY_VERSION);

class TALVENRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder for its settings file.
        ASSERT_TRUE(folder_.isValid());
        defaults_ = std::make_unique<UserDefaults>(folder_.filePath(QStringLiteral("rate.conf")));
        // The launcher is built on the defaults, so defaults_ has to be filled first. The callback
        // reads openAnswer_ when a link is opened, so a test may still change it after SetUp.
        launcher_ = std::make_unique<Launcher>(*defaults_, nullptr, [this](const QUrl& url) {
            opened_.push_back(url);
            return openAnswer_;
        });
    }

    // A prompt on this test's defaults, launcher and alert answers.
    std::unique_ptr<TALVENRate> makeRate(const QString& appId)
    {
        // The callback holds a pointer to this fixture, so the prompt must not outlive the test
        // that made it.
        return std::make_unique<TALVENRate>(appId, *defaults_, *launcher_, [this](const Alert& alert) {
            shown_.push_back(alert);
            return answer_;
        });
    }

    // An absent value leaves its key unset, which is not the same as storing 0: with no version
    // the count starts at 0, while a stored 0 under the current version moves to 1.
    void store(std::optional<QString> version, std::optional<int> count)
    {
        if (version)
            defaults_->setObject(*version, kVersionKey);
        if (count)
            defaults_->setInteger(*count, kCountKey);
    }

    // One launch: the prompt is made and asked, as the window controller does.
    std::unique_ptr<TALVENRate> launch()
    {
        auto rate = makeRate(QStringLiteral("org.example.App"));
        rate->checkRateAndReview();
        return rate;
    }

    // Members are destroyed in reverse order: the launcher goes before the defaults it was built
    // on, and the folder goes after both.
    QTemporaryDir folder_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<Launcher> launcher_;
    // What the launcher is told about opening a link; false plays a failed open.
    bool openAnswer_ = true;
    std::vector<Alert> shown_;
    std::vector<QUrl> opened_;
    // The second button is "Not now", so a test that wants "Yes" or a closed alert sets this
    // before it launches.
    int answer_ = Alert::SecondButtonReturn;
};

struct CountCase {
    // Becomes the last part of the test's name, so it must be unique in its table and made of
    // letters, digits or underscores.
    const char* name;
    std::optional<QString> storedVersion;
    std::optional<int> storedCount;
    // The count once the prompt is made, before an answer can change it.
    int countAfter;
    bool alertShown;
};

class TALVENRateCountTest : public TALVENRateTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TALVENRateCountTest, movesTheCountAndAsksFromThreeToEight)
{
    const CountCase& c = GetParam();
    store(c.storedVersion, c.storedCount);
    const auto rate = makeRate(QStringLiteral("org.example.App"));
    // Read before the question is asked, because "Not now" sets the count back: a stored 2 is seen
    // here as 3 and ends as 0.
    EXPECT_EQ(rate->getRunCount(), c.countAfter);
    EXPECT_TRUE(shown_.empty());
    rate->checkRateAndReview();
    EXPECT_EQ(shown_.size(), c.alertShown ? 1u : 0u);
    // "Not now" stores 0 when the alert came; otherwise the count stands as moved.
    const int stored = c.alertShown ? 0 : c.countAfter;
    EXPECT_EQ(defaults_->integerForKey(kCountKey), stored);
    EXPECT_EQ(defaults_->stringForKey(kVersionKey), kCurrent);
    EXPECT_TRUE(opened_.empty());
}

// Under the current version a count below 9 goes up by one and higher ones stand still; a missing
// or different version gives 0. The edges of the asking range are a stored 2, which moves to 3 and
// asks, and a stored 8, which moves to 9 and does not.
INSTANTIATE_TEST_SUITE_P(
    Launches, TALVENRateCountTest,
    ::testing::Values(CountCase{"FirstEverLaunch", std::nullopt, std::nullopt, 0, false},
                      CountCase{"SecondLaunch", kCurrent, 0, 1, false},
                      CountCase{"ThirdLaunch", kCurrent, 1, 2, false},
                      CountCase{"FourthLaunchAsks", kCurrent, 2, 3, true},
                      CountCase{"CountFiveAsks", kCurrent, 5, 6, true},
                      CountCase{"CountSevenAsksAtEight", kCurrent, 7, 8, true},
                      // 8 moves to 9, the "answered Yes" value: a ninth launch
                      // without an answer never happens in practice, and it
                      // asks no more.
                      CountCase{"CountEightStopsAsking", kCurrent, 8, 9, false},
                      CountCase{"AnsweredYesStays", kCurrent, 9, 9, false},
                      CountCase{"AboveNineStays", kCurrent, 12, 12, false},
                      CountCase{"NewVersionAfterYes", QStringLiteral("0.0.1"), 9, 0, false},
                      CountCase{"NewVersionMidCount", QStringLiteral("0.0.1"), 2, 0, false},
                      CountCase{"CountWithoutVersion", std::nullopt, 4, 0, false},
                      CountCase{"NegativeCountSameVersion", kCurrent, -3, -2, false}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(TALVENRateTest, alertNamesTheApplicationWithYesFirst)
{
    store(kCurrent, 2);
    const auto rate = launch();
    ASSERT_EQ(shown_.size(), 1u);
    const Alert& alert = shown_[0];
    EXPECT_EQ(alert.messageText(), QStringLiteral("Vantory - Rate and Review"));
    EXPECT_EQ(alert.informativeText(),
              QStringLiteral("If you enjoy using Vantory please take a moment to rate and review. Thank you."));
    // The order carries meaning, since an answer is reported by the button's position: first for
    // "Yes", second for "Not now".
    EXPECT_EQ(alert.buttonTitles(), (QStringList{QStringLiteral("Yes"), QStringLiteral("Not now")}));
    EXPECT_EQ(alert.alertStyle(), Alert::Informational);
    EXPECT_EQ(rate->appName(), QStringLiteral(VANTORY_APP_NAME));
}

TEST_F(TALVENRateTest, yesStoresNineAndOpensTheStorePageForGood)
{
    store(kCurrent, 2);
    answer_ = Alert::FirstButtonReturn;
    const auto rate = launch();
    EXPECT_EQ(rate->getRunCount(), 9);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].toEncoded(), QByteArray("appstream:org.example.App"));

    // setRunCount synchronises: a fresh reader of the file sees the answer.
    UserDefaults reread(defaults_->filePath());
    EXPECT_EQ(reread.integerForKey(kCountKey), 9);

    // Four launches are enough to expose a count that was reset: from 0 it would reach 3 and ask
    // again on the third.
    for (int i = 0; i < 4; ++i)
        launch();
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(defaults_->integerForKey(kCountKey), 9);
}

TEST_F(TALVENRateTest, notNowAsksAgainOnTheThirdLaunchAfter)
{
    // The stored 2 moves to 3 and asks, and the answer stores 0. The next two launches reach 1 and
    // 2 in silence, and the third reaches 3 and asks.
    store(kCurrent, 2);
    launch();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(defaults_->integerForKey(kCountKey), 0);
    launch();
    launch();
    EXPECT_EQ(shown_.size(), 1u);
    launch();
    EXPECT_EQ(shown_.size(), 2u);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(TALVENRateTest, anAlertClosedWithoutAnswerCountsAsNotNow)
{
    // Moves to 5, inside the asking range, so the alert does come and is closed with a result that
    // belongs to neither button.
    store(kCurrent, 4);
    answer_ = Alert::AbortReturn;
    const auto rate = launch();
    EXPECT_EQ(rate->getRunCount(), 0);
    EXPECT_TRUE(opened_.empty());
}

struct StorePageCase {
    const char* name;
    const char* prefix;   // nullptr: no setting
    const char* appId;
    const char* address;  // exactly as it reaches the desktop
};

class TALVENRateStorePageTest : public TALVENRateTest, public ::testing::WithParamInterface<StorePageCase> {};

// The id keeps its letters: a software centre looks AppStream ids up
// case-sensitively, and a host name would be folded to lower case.
TEST_P(TALVENRateStorePageTest, theIdReachesTheDesktopAsWritten)
{
    const StorePageCase& c = GetParam();
    if (c.prefix)
        defaults_->setObject(QString::fromUtf8(c.prefix), TALVENRate::storePagePrefixKey());
    const auto rate = makeRate(QString::fromUtf8(c.appId));
    // Called directly, because nothing is stored here: the count is 0 and checkRateAndReview would
    // not ask.
    rate->doRateAndReview();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].toEncoded(), QByteArray(c.address));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, TALVENRateStorePageTest,
    ::testing::Values(
        StorePageCase{"Default", nullptr, "org.vantory.Vantory", "appstream:org.vantory.Vantory"},
        StorePageCase{"MixedCase", nullptr, "io.github.SomeOne.DiskTool", "appstream:io.github.SomeOne.DiskTool"},
        StorePageCase{"SlashedScheme", "appstream://", "org.example.App", "appstream:org.example.App"},
        StorePageCase{"WebStore", "https://store.example/app/", "org.example.App", "https://store.example/app/org.example.App"}),
    [](const ::testing::TestParamInfo<StorePageCase>& info) { return std::string(info.param.name); });

TEST_F(TALVENRateTest, aFailedStoreOpenStillCountsAsAnswered)
{
    openAnswer_ = false;
    // Moves to 4, so the question comes and "Yes" is given. The count still becomes 9 although the
    // opener reports failure, and 9 is a value that asks no more.
    store(kCurrent, 3);
    answer_ = Alert::FirstButtonReturn;
    const auto rate = launch();
    EXPECT_EQ(rate->getRunCount(), 9);
}

} // namespace
