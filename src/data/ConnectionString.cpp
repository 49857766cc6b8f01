/*
 * Turns connection parameters into libpq's keyword/value string. Each parameter that is present is
 * mapped to its keyword, quoted and joined with a space. A numeric IPv4 server goes as hostaddr in
 * its plain form, any other server as host. Port and LoginTimeout must parse as whole numbers or
 * an Error is thrown.
 */
#include "data/ConnectionString.h"

#include "foundation/Error.h"

#include <QStringList>

namespace planivo {

namespace {

// Every value in libpq's quoted form: a blank of any kind inside it (a tab from a
// hand-edited settings file, say) can then never start another keyword.
QString quoted(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

QString wholeNumber(const QString& key, const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' não é um número inteiro válido para %2").arg(value, key));
    // The value is sent as QString::number writes the parsed integer, not as it was given.
    return QString::number(number);
}

} // namespace

QString numericIpv4(const QString& server)
{
    const QStringList parts = server.split(u'.');
    // Exactly four parts are needed: "1.2.3" or "1.2.3.4.5" give an empty text and are sent as a
    // host name.
    if (parts.size() != 4)
        return {};
    QStringList numbers;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return {};
        int number = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return {};
            // Digits are added one at a time, and the loop stops as soon as the value reaches 256,
            // so a long run of digits cannot overflow. "0010" adds up to 10, which drops the
            // leading zeros.
            number = number * 10 + (c.unicode() - u'0');
            if (number >= 256)
                return {};
        }
        numbers << QString::number(number);
    }
    return numbers.join(u'.');
}

QString buildConnectionString(const ParameterLookup& parameter)
{
    QStringList pairs;
    auto add = [&pairs](const QString& keyword, const QString& value) {
        pairs << keyword + u'=' + quoted(value);
    };
    if (const auto server = parameter(QStringLiteral("Server"))) {
        // The C library would read a part with a leading zero as octal (010 as 8).
        if (const QString address = numericIpv4(*server); !address.isEmpty())
            add(QStringLiteral("hostaddr"), address);
        else
            add(QStringLiteral("host"), *server);
    }
    if (const auto port = parameter(QStringLiteral("Port")))
        add(QStringLiteral("port"), wholeNumber(QStringLiteral("Port"), *port));
    if (const auto database = parameter(QStringLiteral("Database")))
        add(QStringLiteral("dbname"), *database);
    if (const auto user = parameter(QStringLiteral("User_Name")))
        add(QStringLiteral("user"), *user);
    if (const auto password = parameter(QStringLiteral("Password")))
        add(QStringLiteral("password"), *password);
    if (const auto timeout = parameter(QStringLiteral("LoginTimeout")))
        add(QStringLiteral("connect_timeout"), wholeNumber(QStringLiteral("LoginTimeout"), *timeout));
    // The keywords always come in the same fixed order, separated by single spaces.
    return pairs.join(u' ');
}

} // namespace planivo
