#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace planivo {

// A date of the command line: a day, or a day counted from the day of the run.
class DateOption {
public:
    enum class Relative { None, Today, Yesterday, MonthStart, MonthEnd, PreviousMonthStart, PreviousMonthEnd };

    // dd/mm/aaaa or one of the relative names; nothing when the text is neither.
    static std::optional<DateOption> parse(const QString& text);
    QDate on(QDate today) const;

private:
    QDate m_date;
    Relative m_relative = Relative::None;
};

// What the command line asks for.
struct CommandLine {
    bool ajuda = false;
    bool listar = false;
    QString consulta;  // a saved query's name
    QString script;    // a script file
    std::optional<DateOption> dataInicial;
    std::optional<DateOption> dataFinal;
    QString empresa;
    std::optional<QString> servidor;
    std::optional<QString> saida;
};

// The command line does not make a run; the text says why, in Portuguese.
struct UsageError {
    QString message;
};

// Reads the arguments after the program's name: "--opcao VALOR" or "--opcao=VALOR".
// Throws UsageError.
CommandLine parseCommandLine(const QStringList& arguments);

// What --ajuda prints.
QString helpText();

} // namespace planivo
