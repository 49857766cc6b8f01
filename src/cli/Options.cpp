/*
 * Turns planivo-exportar's arguments into a CommandLine and resolves its date options. Parsing
 * walks the arguments once, taking each option's value from "--name=value" or the next argument,
 * storing it through a table of setters, and refusing repeats, unknown options and missing values
 * by throwing UsageError; the combination is checked only after all arguments are read. A date is
 * kept either as a fixed day or as a relative name, and on turns the latter into a day from the
 * caller's today.
 */
#include "cli/Options.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace planivo {

namespace {

struct RelativeName {
    const char* name;
    DateOption::Relative relative;
};

// Matched case-insensitively before the dd/mm/aaaa form, so "HOJE" is the relative date too.
const RelativeName kRelativeNames[] = {
    {"hoje", DateOption::Relative::Today},
    {"ontem", DateOption::Relative::Yesterday},
    {"inicio-do-mes", DateOption::Relative::MonthStart},
    {"fim-do-mes", DateOption::Relative::MonthEnd},
    {"inicio-do-mes-anterior", DateOption::Relative::PreviousMonthStart},
    {"fim-do-mes-anterior", DateOption::Relative::PreviousMonthEnd},
};

QDate monthStart(QDate day) { return QDate(day.year(), day.month(), 1); }

// Every refusal leaves parsing through this throw; nothing after it runs.
[[noreturn]] void refuse(const QString& message)
{
    throw UsageError{message};
}

DateOption dateOf(const QString& option, const QString& value)
{
    const std::optional<DateOption> date = DateOption::parse(value);
    if (!date)
        refuse(QStringLiteral("data inválida em %1: \"%2\" (use dd/mm/aaaa, hoje, ontem, inicio-do-mes, fim-do-mes, "
                              "inicio-do-mes-anterior ou fim-do-mes-anterior)")
                   .arg(option, value));
    return *date;
}

// The options that take a value, and where it goes.
struct ValueOption {
    const char* name;
    void (*set)(CommandLine& line, const QString& option, const QString& value);
};

// Each setter stores the text as given; only the date options parse it, and an invalid date is
// refused as soon as it is read.
const ValueOption kValueOptions[] = {
    {"--consulta", [](CommandLine& line, const QString&, const QString& value) { line.consulta = value; }},
    {"--script", [](CommandLine& line, const QString&, const QString& value) { line.script = value; }},
    {"--data-inicial",
     [](CommandLine& line, const QString& option, const QString& value) { line.dataInicial = dateOf(option, value); }},
    {"--data-final",
     [](CommandLine& line, const QString& option, const QString& value) { line.dataFinal = dateOf(option, value); }},
    {"--empresa", [](CommandLine& line, const QString&, const QString& value) { line.empresa = value; }},
    {"--servidor", [](CommandLine& line, const QString&, const QString& value) { line.servidor = value; }},
    {"--saida", [](CommandLine& line, const QString&, const QString& value) { line.saida = value; }},
};

// The combinations that make a run.
void checkCombination(const CommandLine& line, const QSet<QString>& given)
{
    // With --listar, every other option except --servidor is refused.
    if (line.listar) {
        for (const QString& option : given)
            if (option != QLatin1String("--listar") && option != QLatin1String("--servidor"))
                refuse(QStringLiteral("--listar aceita apenas --servidor, não %1").arg(option));
        return;
    }
    const bool consulta = given.contains(QStringLiteral("--consulta"));
    const bool script = given.contains(QStringLiteral("--script"));
    // Exactly one of --consulta and --script is required: both or neither are refused, each with
    // its own message.
    if (consulta == script)
        refuse(consulta ? QStringLiteral("use --consulta ou --script, não os dois")
                        : QStringLiteral("informe a consulta: --consulta NOME, --script ARQUIVO ou --listar"));
    // A name of only blanks is refused, but a script path is refused only when empty.
    if (consulta && line.consulta.trimmed().isEmpty())
        refuse(QStringLiteral("--consulta precisa do nome de uma consulta salva"));
    if (script && line.script.isEmpty())
        refuse(QStringLiteral("--script precisa do caminho de um arquivo"));
    // The output must name an .xlsx file in any letter case, so "Saida.XLSX" passes.
    if (line.saida && !line.saida->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        refuse(QStringLiteral("o arquivo de --saida deve terminar em .xlsx: \"%1\"").arg(*line.saida));
}

} // namespace

std::optional<DateOption> DateOption::parse(const QString& text)
{
    DateOption option;
    for (const RelativeName& relative : kRelativeNames) {
        if (text.compare(QLatin1String(relative.name), Qt::CaseInsensitive) == 0) {
            option.m_relative = relative.relative;
            return option;
        }
    }
    // One or two digits for day and month, four for the year: "1/2/2024" is the first of February
    // 2024.
    static const QRegularExpression dayMonthYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch match = dayMonthYear.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate rejects days that do not exist, so "31/02/2024" matches the pattern but is refused
    // here.
    option.m_date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!option.m_date.isValid())
        return std::nullopt;
    return option;
}

QDate DateOption::on(QDate today) const
{
    switch (m_relative) {
    case Relative::None:
        return m_date;
    case Relative::Today:
        return today;
    case Relative::Yesterday:
        return today.addDays(-1);
    case Relative::MonthStart:
        return monthStart(today);
    case Relative::MonthEnd:
        // Month end is the day before the next month's start: with today 15/02/2024, 01/03/2024
        // minus one day gives 29/02/2024.
        return monthStart(today).addMonths(1).addDays(-1);
    case Relative::PreviousMonthStart:
        // With today 10/01/2024, the previous month starts on 01/12/2023 and, below, ends on
        // 31/12/2023, the day before this month's start.
        return monthStart(today).addMonths(-1);
    case Relative::PreviousMonthEnd:
        return monthStart(today).addDays(-1);
    }
    // Keeps the function returning a value for any enum value the switch does not list.
    return m_date;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // --ajuda anywhere wins over everything else, so unknown or malformed arguments beside it are
    // never checked.
    if (arguments.contains(QStringLiteral("--ajuda"))) {
        line.ajuda = true;
        return line;
    }
    QSet<QString> given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Bare words are refused; a value can only follow an option.
        if (!argument.startsWith(QStringLiteral("--")))
            refuse(QStringLiteral("argumento inesperado: \"%1\"").arg(argument));
        const qsizetype equals = argument.indexOf(u'=');
        // The option name is the text before the first "=", and the repeat check uses that name,
        // so "--empresa=1 --empresa 2" is refused.
        const QString option = equals < 0 ? argument : argument.left(equals);
        if (given.contains(option))
            refuse(QStringLiteral("%1 foi informada mais de uma vez").arg(option));
        given.insert(option);
        // --listar takes no value; "--listar=x" falls to the lookup below and is refused as an
        // unknown option.
        if (option == QLatin1String("--listar") && equals < 0) {
            line.listar = true;
            continue;
        }
        const auto known = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                        [&option](const ValueOption& known) { return option == QLatin1String(known.name); });
        if (known == std::end(kValueOptions))
            refuse(QStringLiteral("opção desconhecida: %1").arg(argument));
        QString value;
        // A value after "=" may be empty; a separate value must not start with "--", so "--empresa
        // --saida x" refuses --empresa for a missing value.
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QStringLiteral("--")))
            value = arguments[++i];
        else
            refuse(QStringLiteral("falta o valor de %1").arg(option));
        known->set(line, option, value);
    }
    // Combination rules run only after every argument is read, so an error in any single argument
    // is reported before them.
    checkCombination(line, given);
    return line;
}

QString helpText()
{
    return QStringLiteral(
        "Uso: planivo-exportar (--consulta NOME | --script ARQUIVO) [opções]\n"
        "     planivo-exportar --listar [--servidor ENDERECO]\n"
        "\n"
        "Executa uma consulta no servidor e grava todas as linhas do resultado numa planilha,\n"
        "como \"Visualizar\" e \"Exportar\" do Planivo fazem, sem janela e sem perguntas.\n"
        "\n"
        "  --consulta NOME       a consulta salva com esse nome (tabela quorvi_consultas_sql),\n"
        "                        sem diferença entre maiúsculas e minúsculas\n"
        "  --script ARQUIVO      um arquivo de consulta, lido como \"Carregar Script...\" o lê\n"
        "  --data-inicial DATA   a data de :data_inicial\n"
        "  --data-final DATA     a data de :data_final\n"
        "                        DATA: dd/mm/aaaa, hoje, ontem, inicio-do-mes, fim-do-mes,\n"
        "                        inicio-do-mes-anterior ou fim-do-mes-anterior\n"
        "  --empresa CODIGO      o código da empresa de :empresa\n"
        "  --servidor ENDERECO   o endereço do servidor, só nesta execução (sem ela, IP_Servidor\n"
        "                        do Config.ini ao lado do programa)\n"
        "  --saida ARQUIVO.xlsx  a planilha a gravar (sem ela, Exporta_Quorvi.xlsx ao lado do\n"
        "                        programa); a anterior só é substituída por uma planilha completa\n"
        "  --listar              mostra os nomes das consultas salvas, um por linha\n"
        "  --ajuda               mostra este texto\n"
        "\n"
        "Ao terminar bem, mostra uma linha: registros, planilhas, o arquivo e os segundos.\n"
        "Mensagens de erro vão para a saída de erros. Códigos de saída:\n"
        "  0  planilha gravada (ou --listar, --ajuda)\n"
        "  2  opções inválidas, ou arquivo de script, consulta salva, datas ou empresa que\n"
        "     a consulta pede não encontrados\n"
        "  3  sem conexão com o servidor\n"
        "  4  a consulta falhou no servidor, ou está vazia\n"
        "  5  a consulta não trouxe registros\n"
        "  6  a planilha não pôde ser gravada\n"
        "  7  interrompido (Ctrl+C ou pedido de término)\n"
        "Em todo caso que não o 0, a planilha anterior fica como estava.\n");
}

} // namespace planivo
