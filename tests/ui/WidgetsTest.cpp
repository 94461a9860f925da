// The gallery widgets where a fault would show only on screen: fields write their keys and read
// them back after a restart, invalid entries disable the button and show the hint, the account
// sheet's reset, the seconds stepper, the preview's timer and menorah, and damaged settings.

#include "platform/QtServices.h"
#include "services/Resources.h"
#include "support/Doubles.h"
#include "ui/AccountSettings.h"
#include "ui/Controls.h"
#include "ui/DockSnowPermissionPanel.h"
#include "ui/Gallery.h"
#include "ui/GalleryModel.h"
#include "ui/ScenePreview.h"

#include "decorations/HanukkahLamp.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// Builds real gallery widgets on in-memory or file-backed settings stores, drives them as a user
// would, then reads back the store, the model or rendered pixels. Widgets are found by object name
// through child(), which returns nullptr when no child matches, so renaming an objectName breaks
// these lookups. Window wires a Desktop, a GalleryModel and a Gallery together and shows the
// gallery with its layout settled; WidgetsFixture points Resources at the test resource directory
// once for the whole suite. drawn() reduces a rendered frame to the bounding box of its
// non-transparent pixels so placement and movement can be compared in numbers.
template <typename T> T* child(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// Selecting all and deleting first makes the typed text replace the field's contents rather than
// append to them. A missing field records a failure and gtest's ASSERT returns from this helper
// only, so the calling test goes on.
void typeInto(QWidget* root, const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(root, name);
    ASSERT_NE(edit, nullptr) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Exact match on the button's visible text; nullptr when the box has no such button.
QAbstractButton* buttonTitled(QMessageBox* box, const char* title) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QLatin1String(title))
            return b;
    return nullptr;
}

// A gallery window on a given store, as the application builds it.
struct Window {
    // desktop, model and gallery are built in declaration order: the model needs the desktop and
    // the gallery needs the model, so that order must stay. Processing events after show() lets
    // the layout settle before any test reads geometry.
    explicit Window(DesktopFixture& f, SettingsStore& store)
        : desktop({store, f.time, f.time, f.displays, f.presentation, f.audio, &f.overlays}),
          model(desktop, store, f.time, &f.displays), gallery(model, {}) {
        gallery.show();
        QCoreApplication::processEvents();
    }
    Desktop desktop;
    GalleryModel model;
    Gallery gallery;
};

struct WidgetsFixture : ::testing::Test {
    // Runs once before the suite's first test, so every window here loads resources from the test
    // directory.
    static void SetUpTestSuite() { Resources::setRoot(QStringLiteral(JUBRIX_TEST_RESOURCES)); }
    DesktopFixture f;
};

TEST_F(WidgetsFixture, EveryFieldPersistsAcrossARestart) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Jubrix.ini"));
    {
        QtSettingsStore store(ini);
        Window w(f, store);
        // Several scenes reuse field names such as numberField and namesField, so the scene is
        // selected first and its panel built before the field is looked up.
        auto edit = [&](SceneID scene, const char* field, const char* text) {
            w.model.select(scene);
            QCoreApplication::processEvents();
            typeInto(&w.gallery, field, QString::fromUtf8(text));
        };
        edit(SceneID::numberedBirthday, "numberField", "30");
        edit(SceneID::numberedBirthday, "namesField", "Ana");
        edit(SceneID::anniversary, "numberField", "25");
        edit(SceneID::anniversary, "namesField", "Jo & Sam");
        edit(SceneID::followers, "firstLine", "10K");
        edit(SceneID::followers, "secondLine", "thanks");
        edit(SceneID::promotion, "firstLine", "Head of");
        edit(SceneID::promotion, "secondLine", "Design");
        edit(SceneID::winner, "firstLine", "Winner");
        edit(SceneID::winner, "secondLine", "Priya");
        edit(SceneID::revenue, "revenueField", "2.5M");
        auto* currency = child<QComboBox>(&w.gallery, "currencyPicker");
        ASSERT_NE(currency, nullptr);
        currency->setCurrentIndex(currency->findData(QStringLiteral("EUR")));
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // test emits it by hand as a user pick would.
        Q_EMIT currency->activated(currency->currentIndex());
        auto* format = child<QComboBox>(&w.gallery, "formatPicker");
        format->setCurrentIndex(format->findData(QStringLiteral("K / M / B")));
        Q_EMIT format->activated(format->currentIndex());
        child<QSlider>(&w.gallery, "revenueScale")->setValue(30); // 1.5
        w.model.select(SceneID::winner);
        QCoreApplication::processEvents();
        // Slider positions divide by 20 when stored: 30 reads back as 1.5, 25 as 1.25 and 36 as a
        // winnerScale of 1.8.
        child<QSlider>(&w.gallery, "winnerNameScale")->setValue(25);
        child<QSlider>(&w.gallery, "fontScale")->setValue(36);
        auto* reveal = child<SecondsControl>(&w.gallery, "winnerDelay");
        // One press of plus takes the reveal delay from its default of 2 to the stored 3.
        QTest::mouseClick(reveal->plusButton(), Qt::LeftButton);
    }
    QtSettingsStore store(ini);
    const GallerySettings s = GallerySettings::read(store);
    EXPECT_EQ(s.birthdayNumber, QStringLiteral("30"));
    EXPECT_EQ(s.birthdayRecipient, QStringLiteral("Ana"));
    EXPECT_EQ(s.anniversaryNumber, QStringLiteral("25"));
    EXPECT_EQ(s.anniversaryRecipient, QStringLiteral("Jo & Sam"));
    EXPECT_EQ(s.followerFirst, QStringLiteral("10K"));
    EXPECT_EQ(s.followerSecond, QStringLiteral("thanks"));
    EXPECT_EQ(s.promotionFirst, QStringLiteral("Head of"));
    EXPECT_EQ(s.promotionSecond, QStringLiteral("Design"));
    EXPECT_EQ(s.winnerFirst, QStringLiteral("Winner"));
    EXPECT_EQ(s.winnerSecond, QStringLiteral("Priya"));
    EXPECT_EQ(s.revenueText, QStringLiteral("2.5M"));
    EXPECT_EQ(s.currency, RevenueCurrency::eur);
    // The picker entry whose data is "K / M / B" is stored as RevenueFormat::international.
    EXPECT_EQ(s.revenueFormat, RevenueFormat::international);
    EXPECT_DOUBLE_EQ(s.revenueScale, 1.5);
    EXPECT_EQ(s.winnerNameScale, 1.25);
    EXPECT_DOUBLE_EQ(s.winnerScale, 1.8);
    EXPECT_EQ(s.winnerRevealSeconds, 3);

    // A restarted window shows what was stored.
    Window again(f, store);
    again.model.select(SceneID::anniversary);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>(&again.gallery, "numberField")->text(), QStringLiteral("25"));
    EXPECT_EQ(child<QLineEdit>(&again.gallery, "namesField")->text(), QStringLiteral("Jo & Sam"));
}

TEST_F(WidgetsFixture, InvalidEntriesDisablePlayAndShowTheHint) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::revenue);
    QCoreApplication::processEvents();
    auto* hint = child<QLabel>(&w.gallery, "amountHint");
    EXPECT_TRUE(w.gallery.primaryButton()->isEnabled());
    EXPECT_TRUE(hint->isHidden());
    // With an empty store the revenue panel shows the default amount formatted as $100,000.
    EXPECT_EQ(child<QLabel>(&w.gallery, "formattedAmount")->text(), QStringLiteral("$100,000"));

    typeInto(&w.gallery, "revenueField", QStringLiteral("12abc"));
    EXPECT_FALSE(w.gallery.primaryButton()->isEnabled());
    EXPECT_FALSE(hint->isHidden());
    // The click lands on a disabled button, so no run may start.
    QTest::mouseClick(w.gallery.primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(w.desktop.active());

    typeInto(&w.gallery, "revenueField", QStringLiteral("10K"));
    EXPECT_TRUE(w.gallery.primaryButton()->isEnabled());
    EXPECT_TRUE(hint->isHidden());

    w.model.select(SceneID::numberedBirthday);
    QCoreApplication::processEvents();
    // For the numbered birthday, 0 is rejected and gets its own hint label.
    typeInto(&w.gallery, "numberField", QStringLiteral("0"));
    EXPECT_FALSE(w.gallery.primaryButton()->isEnabled());
    EXPECT_FALSE(child<QLabel>(&w.gallery, "numberHint")->isHidden());
}

TEST_F(WidgetsFixture, ResetClearsEveryKeyAndClosesTheSheet) {
    MemorySettingsStore store;
    Window w(f, store);
    // Clips are added after the window is built; the run started below needs them.
    f.addAllClips();
    w.model.select(SceneID::numberedBirthday);
    QCoreApplication::processEvents();
    typeInto(&w.gallery, "numberField", QStringLiteral("42"));
    w.desktop.setSoundMuted(true);
    w.desktop.play(SceneID::diwali, std::nullopt, std::nullopt, RevenueAmount::sample(), {});

    w.desktop.setShowingAccount(true);
    QCoreApplication::processEvents();
    AccountSettings* sheet = w.gallery.accountSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());

    // Cancel first: nothing changes, the sheet stays.
    QTest::mouseClick(sheet->resetButton(), Qt::LeftButton);
    // The reset button only opens a confirmation box; nothing is cleared until that box is
    // answered.
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->confirmation()->text(), QStringLiteral("Reset Jubrix on this Mac?"));
    QTest::mouseClick(buttonTitled(sheet->confirmation(), "Cancel"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->confirmation(), nullptr);
    EXPECT_FALSE(store.values.isEmpty());
    EXPECT_EQ(w.desktop.active(), SceneID::diwali);
    EXPECT_TRUE(w.desktop.showingAccount());

    // Asks again through the sheet's own call this time, then confirms.
    sheet->askToReset();
    QAbstractButton* resetApp = buttonTitled(sheet->confirmation(), "Reset app");
    ASSERT_NE(resetApp, nullptr);
    QTest::mouseClick(resetApp, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_FALSE(w.desktop.active());
    EXPECT_FALSE(w.desktop.showingAccount());
    // After a reset the sheet may have been destroyed or only hidden; either passes.
    EXPECT_TRUE(w.gallery.accountSheet() == nullptr || !w.gallery.accountSheet()->isVisible());
    EXPECT_FALSE(store.contains(QStringLiteral("birthdayBlastNumber")));
    EXPECT_FALSE(w.desktop.soundMuted());
    // The number field shows the default again, not the 42 typed before the reset.
    EXPECT_EQ(child<QLineEdit>(&w.gallery, "numberField")->text(), QStringLiteral("100"));
}

TEST_F(WidgetsFixture, SecondsControlClampsTypedValuesAndDisablesAtTheEdges) {
    // The control ranges from 1 to 3600 and starts at 1, so minus is disabled from the start.
    SecondsControl delay(QStringLiteral("Delay"), 1, 3600, 1);
    delay.show();
    EXPECT_FALSE(delay.minusButton()->isEnabled());
    EXPECT_TRUE(delay.plusButton()->isEnabled());
    EXPECT_EQ(delay.plusButton()->accessibleName(), QStringLiteral("Increase delay by one second"));
    EXPECT_EQ(delay.field()->accessibleName(), QStringLiteral("Delay in seconds"));
    // Typed values are clamped into range on Return: "5000" becomes 3600, "0" and "-7" become 1,
    // and "90" is kept; the field is rewritten to the clamped value.
    for (auto [typed, stored] : {std::pair{"5000", 3600}, {"0", 1}, {"-7", 1}, {"90", 90}}) {
        delay.field()->setFocus();
        delay.field()->selectAll();
        QTest::keyClicks(delay.field(), QString::fromLatin1(typed));
        QTest::keyClick(delay.field(), Qt::Key_Return);
        EXPECT_EQ(delay.value(), stored) << typed;
        EXPECT_EQ(delay.field()->text(), QString::number(stored));
    }
    QTest::mouseClick(delay.plusButton(), Qt::LeftButton);
    EXPECT_EQ(delay.value(), 91);

    // With a range of 0 to 0 neither direction can move, so both buttons are disabled.
    SecondsControl none(QStringLiteral("Winner reveal delay"), 0, 0, 0);
    EXPECT_FALSE(none.minusButton()->isEnabled());
    EXPECT_FALSE(none.plusButton()->isEnabled());
}

TEST_F(WidgetsFixture, BrandFlowerTurnsOnlyWhileItCanBeSeen) {
    // The flower's own animation timer must not wake a minimised or hidden gallery.
    QWidget window;
    // The window owns the mark and deletes it when the window goes out of scope.
    auto* mark = new JubrixBrandMark(&window);
    mark->setReduceMotion(false);
    window.resize(120, 120);
    window.show();
    ASSERT_TRUE(mark->animated());
    QSignalSpy frames(mark->svg(), &QSvgRenderer::repaintNeeded);
    // Each measurement clears the spy first, so only repaint requests within that wait are
    // counted.
    const auto framesIn = [&](int ms) {
        frames.clear();
        QTest::qWait(ms);
        return frames.count();
    };
    EXPECT_GT(framesIn(150), 0);
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(framesIn(150), 0) << "turning in a minimised window";
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_GT(framesIn(150), 0) << "still after the window came back";
    window.hide();
    EXPECT_EQ(framesIn(150), 0) << "turning in a hidden window";
}

TEST_F(WidgetsFixture, PreviewTicksOnlyWhileShown) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::confettiThrow);
    QCoreApplication::processEvents();
    ScenePreview* preview = w.gallery.preview();
    EXPECT_TRUE(preview->ticking());
    // The frame is rendered in device pixels, so its size is the widget's size times the device
    // pixel ratio.
    EXPECT_EQ(preview->frameImage().size(), preview->size() * preview->devicePixelRatioF());
    w.gallery.close();
    EXPECT_FALSE(preview->ticking());
}

TEST_F(WidgetsFixture, TheStartModeShowsItsControlsWithoutShiftingTheGrid) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::confettiThrow);
    QCoreApplication::processEvents();
    auto* picker = child<QWidget>(&w.gallery, "timingPicker");
    auto* when = child<QDateTimeEdit>(&w.gallery, "startTime");
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(when, nullptr);
    // The picker's left edge in gallery coordinates; any change between modes would mean the grid
    // moved.
    const auto left = [&] { return picker->mapTo(&w.gallery, QPoint()).x(); };
    const int atNow = left();
    for (Timing t : {Timing::after, Timing::at, Timing::now}) {
        w.model.setTiming(t);
        // A short real wait lets the layout settle after each mode change before the edge is
        // measured.
        QTest::qWait(20);
        EXPECT_EQ(left(), atNow) << rawValue(t).toStdString();
    }

    // The picker follows the model and shows hour and minute only.
    w.model.setTiming(Timing::at);
    // One minute before now; integer division by 60 below compares whole minutes, since the editor
    // drops seconds.
    const QDateTime chosen = f.time.now().addSecs(-60);
    w.model.setSelectedDate(chosen);
    EXPECT_EQ(when->dateTime().toSecsSinceEpoch() / 60, chosen.toSecsSinceEpoch() / 60);
    EXPECT_FALSE(when->displayFormat().contains(u's'));
    // A start time already in the past leaves nothing to schedule, so play is disabled.
    EXPECT_FALSE(w.gallery.primaryButton()->isEnabled());
}

TEST(StartTimeFormat, DateHourAndMinuteInEveryLocale) {
    // At 07:10:42 on the 13th, every locale must show the minute 10 and the day 13 but never the
    // seconds 42.
    const QDateTime at(QDate(2026, 12, 13), QTime(7, 10, 42));
    for (const char* name : {"C", "en_US", "de_DE", "fr_FR", "ja_JP", "hi_IN"}) {
        const QLocale locale{QString::fromLatin1(name)};
        const QString shown = locale.toString(at, startTimeFormat(locale));
        EXPECT_TRUE(shown.contains(QStringLiteral("10"))) << name << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("13"))) << name << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("42"))) << name << ": " << shown.toStdString();
    }
}

TEST_F(WidgetsFixture, ScheduleTurnsOffWhenTheChosenTimePassesWhileWaiting) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::confettiThrow);
    w.model.setTiming(Timing::at);
    // The chosen time is only 30 ms ahead, so the fake clock's advance moves it into the past.
    w.model.setSelectedDate(f.time.now().addMSecs(30));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.gallery.primaryButton()->isEnabled());
    f.time.advance(1); // the chosen time passes with nobody touching the window
    // A real wait gives any timer-driven recheck in the gallery a chance to run.
    QTest::qWait(100);
    EXPECT_FALSE(w.gallery.primaryButton()->isEnabled());
}

TEST_F(WidgetsFixture, TheAllDisplaysToggleShowsWhetherItIsOn) {
    MemorySettingsStore store;
    Window w(f, store);
    auto* toggle = child<IsometricButton>(&w.gallery, "allDisplays");
    ASSERT_NE(toggle, nullptr);
    // The off state is captured as pixels so the toggle's look is compared directly, not only its
    // flag.
    const QImage off = toggle->grab().toImage();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(w.desktop.allDisplays());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Playing on all displays"));
    EXPECT_NE(toggle->grab().toImage(), off);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(w.desktop.allDisplays());
    EXPECT_EQ(toggle->grab().toImage(), off);
}

TEST_F(WidgetsFixture, OpenCollectionsStayInsideTheSidebar) {
    MemorySettingsStore store;
    Window w(f, store);
    // Only groups named with the collection: prefix are expanded, so every scene row can be laid
    // out.
    for (auto* group : w.gallery.findChildren<SidebarDisclosure*>())
        if (group->objectName().startsWith(QStringLiteral("collection:")))
            group->setExpanded(true);
    QTest::qWait(20);
    auto* sidebar = child<QWidget>(&w.gallery, "sidebar");
    ASSERT_EQ(sidebar->width(), 238);
    // Every row, long scene names included, ends inside the sidebar's list, whose scroll bar
    // leaves it a few points narrower than the sidebar.
    for (auto* row : sidebar->findChildren<IsometricButton*>()) {
        // Hidden rows in collapsed groups have no meaningful geometry, and the account button is
        // not part of the scene list.
        if (!row->isVisible() || row->objectName() == QLatin1String("accountButton"))
            continue;
        const int right = row->mapTo(sidebar, QPoint(row->width(), 0)).x();
        EXPECT_LE(right, 238 - 8) << row->objectName().toStdString();
    }
}

TEST_F(WidgetsFixture, ShortWindowScrollsWithAFixedPreview) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::winner);
    // At 560 points tall the content no longer fits, so the page scrolls and the preview keeps a
    // fixed height of 235; at 1000 points nothing scrolls and the preview may grow from at least
    // 150.
    w.gallery.resize(945, 560);
    QTest::qWait(50);
    EXPECT_TRUE(w.gallery.scrolling());
    EXPECT_EQ(w.gallery.preview()->height(), 235);
    w.gallery.resize(945, 1000);
    QTest::qWait(50);
    EXPECT_FALSE(w.gallery.scrolling());
    EXPECT_GE(w.gallery.preview()->height(), 150);
}

TEST_F(WidgetsFixture, DamagedSettingsReadAsDefaults) {
    MemorySettingsStore store;
    // A string of 200,000 nines, far beyond any valid number or delay.
    const QString huge(200000, u'9');
    // Every known key first gets a list, a type none of them expects.
    for (const char* key :
         {"birthdayBlastNumber",     "anniversaryNumber",      "milestoneRevenue",
          "milestoneCurrency",       "milestoneRevenueFormat", "milestoneRevenueTextScale",
          "followerCaptionFirst",    "followerCaptionSecond",  "promotionCaptionFirst",
          "promotionCaptionSecond",  "winnerCaptionFirst",     "winnerCaptionSecond",
          "winnerRevealSeconds",     "anniversaryRecipient",   "birthdayRecipient",
          "winnerNameFontScale",     "winnerFontScale",        "promotionFontScale",
          "followerFontScale",       "anniversaryNameScale",   "birthdayNameScale",
          "animationsOnAllDisplays", "animationSoundMuted",    "hanukkahLampPosition"})
        store.setValue(QString::fromLatin1(key), QVariantList{1, QStringLiteral("x")});
    // A few keys are then overwritten with values of the right kind but out of range: a huge
    // string, 1e300 and a negative scale.
    store.setValue(QStringLiteral("winnerRevealSeconds"), huge);
    store.setValue(QStringLiteral("milestoneRevenueTextScale"), 1e300);
    store.setValue(QStringLiteral("winnerFontScale"), -4.0);
    store.setValue(QStringLiteral("milestoneRevenue"), huge);
    Window w(f, store);
    // One scene of every panel kind builds its fields and draws a preview frame.
    for (SceneID scene :
         {SceneID::hanami, SceneID::snow, SceneID::treePile, SceneID::hanukkah, SceneID::revenue,
          SceneID::anniversary, SceneID::numberedBirthday, SceneID::winner, SceneID::promotion,
          SceneID::followers, SceneID::newYear, SceneID::moneyMachine}) {
        // Selecting each scene builds its panel and preview; the test fails if any of them crashes
        // on the damaged values.
        w.model.select(scene);
        QCoreApplication::processEvents();
    }
    w.model.select(SceneID::winner);
    // The damaged values fall back to defaults: font scale 1.0, winner delay 2 and an empty first
    // line.
    EXPECT_DOUBLE_EQ(w.model.fontScale(), 1.0);
    EXPECT_EQ(w.model.winnerDelay(), 2);
    EXPECT_EQ(w.model.firstLine(), QString());
    w.model.select(SceneID::revenue);
    EXPECT_FALSE(w.model.primaryEnabled()); // 200,000 digits: rejected, not drawn
    EXPECT_EQ(w.model.stored().currency, RevenueCurrency::usd);
    EXPECT_DOUBLE_EQ(w.model.stored().revenueScale, 1.0);
}

// Where the preview's picture is not transparent.
QRect drawn(const QImage& image) {
    // Starts as a null QRect; uniting it with each opaque pixel grows it to their bounding box and
    // leaves it empty for an all-transparent frame.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(WidgetsFixture, ThePreviewShowsTheMenorahInItsPlaceAndDraggingItMovesTheDesktops) {
    MemorySettingsStore store;
    Window w(f, store);
    w.model.select(SceneID::hanukkah);
    QCoreApplication::processEvents();
    ScenePreview* preview = w.gallery.preview();
    // At a ratio of 1 the preview's points equal image pixels, so pixel boxes compare directly
    // with layout rectangles.
    ASSERT_EQ(preview->devicePixelRatioF(), 1.0);
    // The fixture's main display keeps 40 of its 1080 points clear for its panel; the preview
    // keeps the same share of its height free above the menorah, as the desktop does.
    const QSizeF size(preview->size());
    // The preview reserves the same fraction of its height, 40/1080, that the display reserves;
    // for a 540-point-tall preview that is 20 points at the top.
    const double strip = size.height() * 40.0 / 1080.0;
    const QRectF area(0, strip, size.width(), size.height() - strip);
    preview->renderNow();
    const QRect before = drawn(preview->frameImage());
    const QRectF lamp = LampLayout::rect(defaultLampPosition, area);
    ASSERT_FALSE(before.isEmpty());
    // One point of slack on every side absorbs antialiasing at the lamp's edges.
    EXPECT_TRUE(lamp.adjusted(-1, -1, 1, 1).contains(QRectF(before)));
    EXPECT_GT(before.width(), lamp.width() / 2) << "the menorah fills its panel's width";

    // Dragging from the lamp's centre by 30 right and 20 down; the expected position comes from
    // the same LampLayout::moved over the area's size.
    const QPoint grip = lamp.center().toPoint();
    QTest::mousePress(preview, Qt::LeftButton, {}, grip);
    QTest::mouseMove(preview, grip + QPoint(30, 20));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, grip + QPoint(30, 20));
    const QPointF moved = LampLayout::moved(defaultLampPosition, {30, 20}, area.size());
    EXPECT_NEAR(w.desktop.lampPosition().x(), moved.x(), 1e-9);
    EXPECT_NEAR(w.desktop.lampPosition().y(), moved.y(), 1e-9);
    EXPECT_TRUE(store.contains(QStringLiteral("hanukkahLampPosition")));
    preview->renderNow();
    const QRect after = drawn(preview->frameImage());
    // The drawn box moves by the drag distance, within one pixel of rounding.
    EXPECT_NEAR(after.left() - before.left(), 30, 1);
    EXPECT_NEAR(after.top() - before.top(), 20, 1);
}

TEST_F(WidgetsFixture, TheDockSnowPanelSaysWhatItCanAndHidesOutsideTheSheetWhenOn) {
    MemorySettingsStore store;
    // Both panels read access through lambdas that capture it by reference, so changing access
    // later changes what they see on their next check.
    WindowListAccess access = WindowListAccess::noWindowManager;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // The panel built with true is the one inside the account sheet, the one built with false
    // stands in a scene's panel.
    auto* sheetPanel = new DockSnowPermissionPanel(store, true, [&] { return access; });
    auto* scenePanel = new DockSnowPermissionPanel(store, false, [&] { return access; });
    layout->addWidget(sheetPanel);
    layout->addWidget(scenePanel);
    host.show();
    QCoreApplication::processEvents();
    auto* button = sheetPanel->findChild<IsometricButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(scenePanel->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Set up precise Dock snow\u2026"));

    // Nothing to grant: the press is remembered and the panel says what is missing.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(store.boolValue(QStringLiteral("requestedDockAccessibility")), true);
    bool said = false;
    for (QLabel* label : sheetPanel->findChildren<QLabel*>())
        said = said || (label->isVisible() && label->text().contains(QStringLiteral("EWMH")));
    EXPECT_TRUE(said);

    // A window manager appears and the user comes back: precise snow is on.
    access = WindowListAccess::readable;
    // Emitting the activation signal stands for the user coming back to the app, which makes the
    // panels query access again.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Once precise snow is on, the scene panel hides, while the sheet panel stays and shows a
    // title instead of its button.
    EXPECT_FALSE(scenePanel->isVisible());
    EXPECT_TRUE(sheetPanel->isVisible());
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(sheetPanel->permission().title(), QStringLiteral("Precise Dock snow is on"));
}

} // namespace
