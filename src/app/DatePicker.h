#pragma once

#include <QDateEdit>
#include <QDateTime>
#include <QString>
#include <optional>

class QCalendarWidget;

namespace planivo {

// A date field with a drop-down calendar. It shows the date in the regional short date
// format but keeps a date and time of day (setDateTime). The user can clear it, with the
// "Limpar" button of the calendar or the Delete key; a cleared picker holds no date and
// shows its text hint instead, until a date is picked or typed again.
//
// Its colours are taken from the application palette when it is created, so create it
// after the window style has been applied.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // The date and time of day; nothing when cleared.
    std::optional<QDateTime> value() const;
    bool hasDate() const;
    // The date in the regional short date format; empty when cleared.
    QString dateText() const;

    void clear() override;
    void setTextHint(const QString& hint);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCalendarWidget* createCalendar();
    void addClearButton();
    void startFromToday();
    bool isSeparator(QChar typed) const;
    QString dayTypedWith(QChar digit) const;
    bool typeDayWithRoom(const QString& day);
    void makeRoomFor(int day);
    void bringBackTypedDay();

    // The last digit typed completed its part and the next part was selected.
    bool m_movedOnByItself = false;
    // The month shown before a day typed needed the room of a longer one.
    std::optional<int> m_monthBeforeRoom;
    // The day typed, until the picker is left.
    std::optional<int> m_typedDay;
};

} // namespace planivo
