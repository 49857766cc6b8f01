/*
 * Checks how the program looks: the pictures it paints (size, transparent corners, colour at a
 * chosen pixel), that the stored Windows icon file matches the painted icon, the SQL wait
 * pointer's nesting and delayed restore, the named window style, the font fallbacks, and the
 * DatePicker's date entry, clearing and calendar. The colour predicates and processEventsFor are
 * shared helpers, and processEventsFor is what lets the pointer's timers fire between steps.
 * DatePickerTest gives each picker test a shown picker already holding 5 March 2024 13:45:12, so
 * every expectation below starts from that value.
 */
#include "app/DatePicker.h"
#include "app/Fonts.h"
#include "app/Pictures.h"
#include "app/SqlWaitCursor.h"
#include "app/WindowStyle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImageReader>
#include <QPushButton>
#include <QResource>
#include <QStyle>
#include <QTableView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace planivo;

namespace {

// The colour tests are coarse channel thresholds, so small shifts from antialiasing do not fail a
// case; for example (200, 60, 60) counts as reddish, while (200, 120, 60) does not because green
// is not below 110.
bool reddish(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
bool greenish(QColor c) { return c.green() > 110 && c.red() < 110 && c.blue() < 130; }
bool bluish(QColor c) { return c.blue() > 150 && c.red() < 90; }
bool yellowish(QColor c) { return c.red() > 200 && c.green() > 140 && c.blue() < 110; }
bool whitish(QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; }

// Waits in 1 ms steps through qWait, so timers and queued events keep running for the whole span,
// which a plain sleep would not allow; the span lasts at least ms and may run a little longer.
void processEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QTest::qWait(1);
}

} // namespace

TEST(Pictures, SizesTransparencyAndColours)
{
    // Each case gives a picture, its expected square side in pixels, one pixel to sample and a
    // test on the colour found there.
    struct Case {
        const char* name;
        QPixmap picture;
        int size;
        QPoint sample;
        std::function<bool(QColor)> colourAtSample;
    };
    // The magnifier appears twice so that both its lens and its rim are sampled; the wait pointer
    // gets its own test because it needs red above 200 and blue below 100 and leaves green free.
    const Case cases[] = {
        {"online light", pictures::onlineLight(), 16, {8, 10}, greenish},
        {"offline light", pictures::offlineLight(), 16, {8, 10}, reddish},
        {"magnifier lens", pictures::magnifier(), 32, {13, 13}, whitish},
        {"magnifier rim", pictures::magnifier(), 32, {13, 4}, bluish},
        {"spreadsheet", pictures::spreadsheet(), 32, {6, 20}, greenish},
        {"folder", pictures::openFolder(), 32, {16, 22}, yellowish},
        {"wait pointer", pictures::sqlWaitPointer(), 32, {16, 16}, [](QColor c) { return c.red() > 200 && c.blue() < 100; }},
        {"application icon", pictures::applicationIcon().pixmap(32), 32, {6, 16}, bluish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = c.picture.toImage();
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_TRUE(image.hasAlphaChannel());
        // The top-left pixel stands for the corners and must be fully transparent.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners stay transparent";
        const QColor sample = image.pixelColor(c.sample);
        // The sampled pixel must be fully opaque, so the colour test never looks at a pixel
        // blended with the background.
        EXPECT_EQ(sample.alpha(), 255);
        EXPECT_TRUE(c.colourAtSample(sample)) << sample.name().toStdString();
    }

    // The icon must offer at least the 32 and 256 pixel sizes.
    const QIcon icon = pictures::applicationIcon();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    // Drawn sharp at twice the density, not scaled up.
    const QPixmap dense = pictures::magnifier(2.0);
    // Twice the density gives 64 by 64 real pixels while the size in layout units stays 32 by 32.
    EXPECT_EQ(dense.size(), QSize(64, 64));
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(32, 32));
}

// Planivo.exe, its shortcuts and the installer carry windows/Planivo.ico, which
// planivo_make_icon writes: it must show what the program paints, at every size.
TEST(Pictures, WindowsIconFileHoldsTheApplicationIcon)
{
    // The path comes from the PLANIVO_WINDOWS_ICON macro, and the format is forced to ico.
    QImageReader reader(QStringLiteral(PLANIVO_WINDOWS_ICON), "ico");
    const QIcon icon = pictures::applicationIcon();
    // The file must hold exactly one image for each size the painted icon offers; the reader's
    // error text is printed when the counts differ.
    ASSERT_EQ(reader.imageCount(), icon.availableSizes().size()) << reader.errorString().toStdString();
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        // Both sides are converted to ARGB32, so the comparison is pixel by pixel whatever format
        // the reader or the pixmap produce.
        const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
        SCOPED_TRACE(stored.width());
        ASSERT_TRUE(icon.availableSizes().contains(stored.size()));
        EXPECT_TRUE(stored == icon.pixmap(stored.size()).toImage().convertToFormat(QImage::Format_ARGB32))
            << "run planivo_make_icon windows/Planivo.ico after changing the icon";
    }
}

TEST(SqlWaitCursor, ShowsThePointerDuringCallsAndRestoresItAfterAPause)
{
    // No override may exist before the test, so any pointer seen afterwards comes from busy.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SqlWaitCursor busy;
    // Only a 32 by 32 cursor with the wait pointer's hot spot counts, so some other override
    // cursor would not pass.
    auto shown = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->pixmap().size() == QSize(32, 32)
            && cursor->hotSpot() == pictures::sqlWaitPointerHotSpot;
    };

    busy.callStarted();
    EXPECT_TRUE(shown());
    // A nested start followed by one end leaves the outer call running, and the pointer stays even
    // after 80 ms.
    busy.callStarted(); // nested call
    busy.callEnded();
    processEventsFor(80);
    EXPECT_TRUE(shown()) << "an outer call still runs";
    busy.callEnded();
    EXPECT_TRUE(shown()) << "kept right after the last call";

    // A call 10 ms after the last one keeps the pointer without a flicker and without
    // stacking a second override.
    processEventsFor(10);
    EXPECT_TRUE(shown());
    busy.callStarted();
    busy.callEnded();
    processEventsFor(30);
    EXPECT_TRUE(shown());
    // The last call ended 30 ms earlier and the pointer was still there; after 60 ms more it must
    // be gone, so the restore delay lies between about 30 and 90 ms. Checking for nullptr also
    // proves that only one override was pushed.
    processEventsFor(60);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowStyle, AppliesTheCompressedStyleAndRefusesUnknownNames)
{
    auto& app = *qApp;
    const QString sheetBefore = app.styleSheet();
    QStyle* styleBefore = app.style();
    // An unknown style name returns false and leaves both the style and the style sheet as they
    // were.
    EXPECT_FALSE(applyWindowStyle(app, "Windows7"));
    EXPECT_EQ(app.style(), styleBefore);
    EXPECT_EQ(app.styleSheet(), sheetBefore);

    ASSERT_TRUE(applyWindowStyle(app, "Windows10"));
    EXPECT_TRUE(app.styleSheet().contains("QPushButton:hover"));
    // Windows10 must set a sheet with a hover rule and a 500 ms tooltip delay, and the inactive
    // highlight must equal the active one so that selections keep their colour in windows without
    // focus.
    EXPECT_EQ(app.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    EXPECT_EQ(app.palette().color(QPalette::Inactive, QPalette::Highlight),
              app.palette().color(QPalette::Active, QPalette::Highlight));

    const QResource resource(":/styles/Windows10");
    ASSERT_TRUE(resource.isValid());
    EXPECT_EQ(resource.compressionAlgorithm(), QResource::ZlibCompression);
}

// QFontInfo reports the family that was actually resolved, so a matching family plus exactMatch
// means the font returned is installed.
TEST(Fonts, FallBackToAnInstalledFamily)
{
    for (const QFont& font : {tahoma(13, true), segoeUi(20)}) {
        EXPECT_EQ(QFontInfo(font).family(), font.family());
        EXPECT_TRUE(QFontInfo(font).exactMatch());
    }
    EXPECT_EQ(tahoma(13, true).pixelSize(), 13);
    EXPECT_TRUE(tahoma(13, true).bold());
    EXPECT_FALSE(tahoma(11).bold());
}

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker.setTextHint("Data Inicial");
        picker.resize(140, 32);
        picker.show();
        // The picker must be exposed before mouse clicks and keys can reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.setDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 12)));
    }

    QCalendarWidget* openCalendar()
    {
        // Clicks 6 px from the right edge at half height; the calendar's window must be visible
        // after that click.
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(picker.width() - 6, picker.height() / 2));
        QCalendarWidget* calendar = picker.calendarWidget();
        EXPECT_TRUE(calendar->window()->isVisible());
        return calendar;
    }

    void clickDay(QCalendarWidget* calendar, const QString& day)
    {
        // Starts at row 1 because the first row of the calendar's table holds the weekday names.
        // The first matching cell is clicked; for a mid-month day such as 15 that is always the
        // shown month's cell, because days from neighbouring months are either late or early in
        // their month.
        auto* view = calendar->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        for (int row = 1; row < view->model()->rowCount(); ++row)
            for (int col = 0; col < view->model()->columnCount(); ++col) {
                const QModelIndex index = view->model()->index(row, col);
                if (index.data().toString() == day) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                    return;
                }
            }
        FAIL() << "no day " << day.toStdString();
    }

    DatePicker picker;
};

TEST_F(DatePickerTest, ShowsTheShortDateButKeepsTheTimeOfDay)
{
    EXPECT_EQ(picker.text(), "05/03/2024");
    EXPECT_EQ(picker.dateText(), "05/03/2024");
    ASSERT_TRUE(picker.value().has_value());
    EXPECT_EQ(picker.value()->date(), QDate(2024, 3, 5));
    EXPECT_EQ(picker.value()->time(), QTime(13, 45, 12));

    picker.setFocus();
    // With focus on the picker, Up moves the date from the 5th to the 6th and leaves the time as
    // it was.
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(picker.value()->date(), QDate(2024, 3, 6));
    EXPECT_EQ(picker.value()->time(), QTime(13, 45, 12)) << "editing the date keeps the time";
    EXPECT_EQ(QFontInfo(picker.font()).pixelSize(), 16);
}

TEST_F(DatePickerTest, TypingOverAClickedPartReplacesIt)
{
    auto* field = picker.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The click at x = 4 lands on the day part, and the eight digits then replace the whole date:
    // 01, then 03, then 2024.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    QTest::keyClicks(&picker, "01032024");
    EXPECT_EQ(picker.dateText(), "01/03/2024");
    EXPECT_EQ(picker.value()->time(), QTime(13, 45, 12));
}

TEST_F(DatePickerTest, DeleteClearsAndShowsTheHint)
{
    picker.setFocus();
    // Delete clears the date, and the picker then shows its hint in place of a date.
    QTest::keyClick(&picker, Qt::Key_Delete);
    EXPECT_FALSE(picker.hasDate());
    EXPECT_FALSE(picker.value().has_value());
    EXPECT_EQ(picker.dateText(), "");
    EXPECT_EQ(picker.text(), "Data Inicial");

    // Typing edits no hint; a day typed into the cleared picker starts a date again.
    QTest::keyClicks(&picker, "x");
    // A letter followed by Backspace leaves the hint untouched.
    QTest::keyClick(&picker, Qt::Key_Backspace);
    EXPECT_EQ(picker.text(), "Data Inicial");
    // Typing a day into a cleared picker takes the month from today.
    QTest::keyClicks(&picker, "09");
    ASSERT_TRUE(picker.hasDate());
    EXPECT_EQ(picker.date().day(), 9);
    EXPECT_EQ(picker.date().month(), QDate::currentDate().month());
}

TEST_F(DatePickerTest, CalendarClearsWithLimparAndAPickGivesADateAgain)
{
    QCalendarWidget* calendar = openCalendar();
    auto* limpar = picker.findChild<QPushButton*>("limpar");
    ASSERT_NE(limpar, nullptr);
    EXPECT_EQ(limpar->text(), "Limpar");
    // Limpar both closes the calendar and clears the date.
    QTest::mouseClick(limpar, Qt::LeftButton);
    EXPECT_FALSE(calendar->window()->isVisible());
    EXPECT_FALSE(picker.hasDate());
    EXPECT_EQ(picker.text(), "Data Inicial");

    // Reopened while cleared, it offers today's month and stays cleared until a pick.
    calendar = openCalendar();
    // A cleared picker reopens its calendar on today's month.
    EXPECT_EQ(calendar->monthShown(), QDate::currentDate().month());
    EXPECT_FALSE(picker.hasDate());
    clickDay(calendar, "15");
    EXPECT_FALSE(calendar->window()->isVisible());
    ASSERT_TRUE(picker.hasDate());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(picker.date(), QDate(today.year(), today.month(), 15));

    // Closing the calendar without a pick changes nothing.
    openCalendar();
    // Escape closes the calendar without a pick, so the 15th stays.
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_EQ(picker.date(), QDate(today.year(), today.month(), 15));
}

TEST_F(DatePickerTest, DisabledPickerIgnoresDelete)
{
    // A disabled picker ignores Delete, so the date stays set.
    picker.setEnabled(false);
    QTest::keyClick(&picker, Qt::Key_Delete);
    EXPECT_TRUE(picker.hasDate());
}
