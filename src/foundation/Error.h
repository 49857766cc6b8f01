#pragma once

#include <QString>
#include <exception>
#include <memory>

namespace planivo {

// The one error type the program raises. It carries the text the user sees and,
// when it wraps another failure, that inner error: the default error box shows the
// innermost non-empty message.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)) {}
    Error(QString message, const Error& inner)
        : m_message(std::move(message)), m_inner(std::make_shared<Error>(inner)) {}

    const QString& message() const { return m_message; }
    const Error* inner() const { return m_inner.get(); }
    const char* what() const noexcept override { return "planivo::Error"; }

private:
    QString m_message;
    std::shared_ptr<const Error> m_inner;
};

} // namespace planivo
