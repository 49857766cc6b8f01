#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// What the program takes from the operating system, one implementation per platform
// (PlatformLinux.cpp, PlatformWindows.cpp); everything else is the same everywhere.
namespace planivo::platform {

// A monotonic clock cheap enough to read every few cells; it may tick in steps of a few
// milliseconds.
qint64 coarseMonotonicNanoseconds();

// Makes a written, closed file durable on the disk, not just in the system's cache.
// Returns the system's reason on failure, an empty text on success.
QString flushFileToDisk(const QString& path);

// Puts `source` in the place of `target` in one step: a reader sees the old file or the
// new one, never neither. The change is durable where the system allows. Returns the
// system's reason on failure (the target is then unchanged), an empty text on success.
QString replaceFile(const QString& source, const QString& target);

// Lowers the calling thread below the window thread's priority, so that background work
// leaves the core to the window when both want it.
void lowerCurrentThreadPriority();

// Asks the desktop to open the file with the program registered for it. When nothing
// could be opened, `failed` is called later on the calling thread, with the reason.
void openDocument(const QString& path, std::function<void(const QString& reason)> failed);

} // namespace planivo::platform
