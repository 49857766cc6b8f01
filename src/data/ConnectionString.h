#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace planivo {

// Looks up one connection parameter ("Server", "Port", ...); nothing when it is absent.
using ParameterLookup = std::function<std::optional<QString>(const QString& key)>;

// The libpq keyword/value string for the parameters: host or hostaddr, port, dbname,
// user, password, connect_timeout, each only when its parameter is present.
// Throws planivo::Error when Port or LoginTimeout is not a whole number.
QString buildConnectionString(const ParameterLookup& parameter);

// True for four dot-separated whole numbers, each below 256.
bool isNumericIpv4(const QString& server);

} // namespace planivo
