#include "app/DatePicker.h"

#include "app/Fonts.h"
#include "foundation/Regional.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace planivo {

// A cleared picker sits on its minimum date, where the spin box shows the special value
// text: the text hint.

DatePicker::DatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    const Regional& regional = Regional::current();
    setLocale(regional.locale);
    setDisplayFormat(regional.shortDateFormat);
    setFont(segoeUi(16));

    QPalette colours = palette();
    const QColor grey(128, 128, 128);
    colours.setColor(QPalette::Active, QPalette::Text, grey);
    colours.setColor(QPalette::Inactive, QPalette::Text, grey);
    colours.setColor(QPalette::Disabled, QPalette::Text, grey.lighter(135));
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);

    setCalendarPopup(true);
    setCalendarWidget(createCalendar());
    addClearButton();
    lineEdit()->installEventFilter(this);
}

QCalendarWidget* DatePicker::createCalendar()
{
    auto* calendar = new QCalendarWidget(this);
    calendar->setLocale(locale());
    calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
    calendar->setFont(segoeUi(13));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);

    QTextCharFormat weekDays;
    weekDays.setFont(segoeUi(13));
    calendar->setHeaderTextFormat(weekDays);
    // Weekends in the same ink as the other days.
    calendar->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    calendar->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
    // The month and year of the header; the calendar makes them bold on its own.
    if (auto* header = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        for (QWidget* part : header->findChildren<QWidget*>())
            part->setFont(segoeUi(20));
    }

    calendar->installEventFilter(this);
    return calendar;
}

void DatePicker::addClearButton()
{
    // The calendar sits in the drop-down window's column; the button goes under it, so
    // the drop-down window grows to fit both.
    QWidget* dropDown = calendarWidget()->parentWidget();
    auto* column = dropDown ? qobject_cast<QVBoxLayout*>(dropDown->layout()) : nullptr;
    if (!column)
        return;

    // A thin grey border around the drop-down window.
    QPalette border = dropDown->palette();
    border.setColor(QPalette::Window, QColor(160, 160, 160));
    dropDown->setPalette(border);
    dropDown->setAutoFillBackground(true);
    column->setContentsMargins(1, 1, 1, 1);

    auto* footer = new QWidget(dropDown);
    footer->setBackgroundRole(QPalette::Base);
    footer->setAutoFillBackground(true);
    auto* clearButton = new QPushButton(QStringLiteral("Limpar"), footer);
    clearButton->setObjectName(QStringLiteral("limpar"));
    clearButton->setFont(segoeUi(13));
    clearButton->setAutoDefault(false);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(6, 4, 6, 6);
    row->addStretch();
    row->addWidget(clearButton);
    column->addWidget(footer);

    connect(clearButton, &QPushButton::clicked, this, [this, dropDown] {
        // Close first: a drop-down that closes without a pick puts its opening date back.
        dropDown->hide();
        clear();
    });
}

std::optional<QDateTime> DatePicker::value() const
{
    if (!hasDate())
        return std::nullopt;
    return dateTime();
}

bool DatePicker::hasDate() const
{
    return date() != minimumDate();
}

QString DatePicker::dateText() const
{
    return hasDate() ? Regional::current().dateText(date()) : QString();
}

void DatePicker::clear()
{
    setDateTime(minimumDateTime());
}

void DatePicker::setTextHint(const QString& hint)
{
    setSpecialValueText(hint);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const QChar typed = event->text().isEmpty() ? QChar() : event->text().at(0);
    // A part typed in full moves on to the next part by itself; the separator typed after it
    // closes the part just finished, and would otherwise skip the next one.
    if (std::exchange(m_movedOnByItself, false) && isSeparator(typed)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    // Typing over more than one part (the whole date after Ctrl+A) starts from the first part:
    // the date editor would put the digits into the last one and lose the day.
    if (typed.isDigit() && lineEdit()->selectedText().size() > sectionText(currentSection()).size()) {
        setCurrentSectionIndex(0);
        setSelectedSection(currentSection());
    }
    if (!hasDate()) {
        // A digit typed into a cleared picker starts from today's date, over its first
        // section; other typing would only edit the hint.
        if (typed.isDigit()) {
            startFromToday();
            setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        } else if (typed.isPrint() || event->key() == Qt::Key_Backspace) {
            event->accept();
            return;
        }
    }
    const bool digit = typed.isDigit() && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (digit && currentSection() == MonthSection)
        m_monthBeforeRoom.reset(); // the user's own month
    const QString day = digit && currentSection() == DaySection ? dayTypedWith(typed) : QString();
    if (!day.isEmpty() && typeDayWithRoom(day)) {
        event->accept();
        return;
    }
    const int section = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    m_movedOnByItself = digit && currentSectionIndex() > section;
    if (!day.isEmpty() && m_movedOnByItself)
        m_typedDay = day.toInt();
    if (digit && currentSection() == YearSection && sectionText(YearSection).size() == 4)
        bringBackTypedDay();
}

// The day as it reads with `digit` typed into it: a day typed anew over a selected one, or the
// second digit after the first.
QString DatePicker::dayTypedWith(QChar digit) const
{
    return (lineEdit()->hasSelectedText() ? QString() : sectionText(DaySection)) + digit;
}

// The date editor checks a day being typed against the month and year it shows: 31 typed over
// an April date becomes 30, a 3 typed over a February date is taken for the 3rd, and 29/02
// typed over a date of 2023 becomes the 28th, also once 2024 is typed. A day that needs more
// room than the month shown waits in the next month, which has 31 days, for the month to be
// typed (leaving the picker without typing one puts the month back); the day typed comes back
// once the year has been typed, or the picker is left, if the date then has it. Answers
// whether the digit was typed here.
bool DatePicker::typeDayWithRoom(const QString& day)
{
    const QString format = displayFormat();
    if (format.indexOf(u'd') > format.indexOf(u'M'))
        return false; // the month, typed first, is the user's
    const int days = date().daysInMonth();
    const int value = day.toInt();
    if (day.size() == 1) {
        // The editor takes a first digit for the whole day when no day of the month begins with it.
        if (value <= 3 && value * 10 > days)
            makeRoomFor(date().day());
        return false;
    }
    if (value <= days || value > 31)
        return false;
    makeRoomFor(value);
    m_typedDay = value;
    setCurrentSectionIndex(currentSectionIndex() + 1);
    setSelectedSection(currentSection());
    m_movedOnByItself = true;
    return true;
}

void DatePicker::makeRoomFor(int day)
{
    if (!m_monthBeforeRoom)
        m_monthBeforeRoom = date().month();
    const QDate first(date().year(), date().month(), 1);
    setDate(first.addMonths(1).addDays(day - 1));
}

void DatePicker::bringBackTypedDay()
{
    if (!m_typedDay)
        return;
    const QDate typed(date().year(), date().month(), *m_typedDay);
    if (typed.isValid() && typed != date())
        setDate(typed);
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    // The calendar dropping down, or another program coming in front, is no leaving.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (const std::optional<int> month = std::exchange(m_monthBeforeRoom, std::nullopt)) {
        const QDate first(date().year(), *month, 1);
        setDate(first.addDays(std::min(date().day(), first.daysInMonth()) - 1));
    }
    bringBackTypedDay();
    m_typedDay.reset();
}

bool DatePicker::isSeparator(QChar typed) const
{
    return !typed.isNull() && !typed.isLetterOrNumber() && displayFormat().contains(typed);
}

// Tab and Shift+Tab leave the picker in one press, as they leave every other control; Qt's
// date editor would step through the parts of the date with them.
bool DatePicker::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDateEdit::event(event);
}

// The date editor moves to the next or previous part of the date through here when a
// separator or Ctrl+Left/Right is typed: such keys stay inside the picker, also at its ends.
bool DatePicker::focusNextPrevChild(bool next)
{
    const int section = currentSectionIndex() + (next ? 1 : -1);
    if (section < 0 || section >= sectionCount())
        return true;
    return QDateEdit::focusNextPrevChild(next);
}

void DatePicker::stepBy(int steps)
{
    if (hasDate())
        QDateEdit::stepBy(steps);
    else
        startFromToday();
}

QAbstractSpinBox::StepEnabled DatePicker::stepEnabled() const
{
    if (!hasDate())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a part of the date selects that part, so that typing replaces it: the
    // text field alone would insert the digits beside the old ones and refuse them.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && hasDate()) {
        m_movedOnByItself = false;
        const bool handled = QDateEdit::eventFilter(watched, event);
        setSelectedSection(currentSection());
        return handled;
    }
    // A cleared picker opens its calendar on today rather than on its minimum date. The
    // picker itself stays cleared until the user picks a day.
    if (watched == calendarWidget() && event->type() == QEvent::Show && !hasDate()) {
        const QSignalBlocker quiet(calendarWidget());
        calendarWidget()->setSelectedDate(QDate::currentDate());
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::startFromToday()
{
    setDate(QDate::currentDate());
}

} // namespace planivo
