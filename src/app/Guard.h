#pragma once

#include "app/Messages.h"
#include "foundation/Error.h"

#include <exception>
#include <utility>

namespace planivo {

// Every handler runs inside this guard: an error it does not catch itself ends it and
// reaches the default error box, and the event loop goes on.
template <class F>
void guarded(F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (const Error& error) {
        showErrorBox(error);
    } catch (const std::exception& error) {
        showErrorBox(Error(QString::fromLocal8Bit(error.what())));
    }
}

// A slot that runs a member handler inside the guard.
template <class W>
auto handler(W* window, void (W::*method)())
{
    return [window, method] { guarded([&] { (window->*method)(); }); };
}

} // namespace planivo
