#include "app/DatePicker.h"

#include "app/Fonts.h"
#include "foundation/Regional.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QVBoxLayout>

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
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    if (!hasDate()) {
        // A digit typed into a cleared picker starts from today's date, over its first
        // section; other typing would only edit the hint.
        const QChar typed = event->text().isEmpty() ? QChar() : event->text().at(0);
        if (typed.isDigit()) {
            startFromToday();
            setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        } else if (typed.isPrint() || event->key() == Qt::Key_Backspace) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

// Tab leaves the picker, as it leaves every other control; the parts of the date are
// reached with the arrow keys and by clicking.
bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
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
