#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace planivo {

// Looks up one connection parameter ("Server", "Port", ...); nothing when it is absent.
using ParameterLookup = std::function<std::optional<QString>(const QString& key)>;

// The libpq keyword/value string for the parameters: host, or hostaddr for a numeric
// address (in its plain form), port, dbname, user, password, connect_timeout, each only
// when its parameter is present.
// Throws planivo::Error when Port or LoginTimeout is not a whole number.
QString buildConnectionString(const ParameterLookup& parameter);

// For four dot-separated whole numbers, each below 256, the address in its plain
// dotted-decimal form, leading zeros dropped ("192.168.001.010" is 192.168.1.10); for
// anything else an empty text.
QString numericIpv4(const QString& server);

} // namespace planivo
