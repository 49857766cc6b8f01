#pragma once

namespace planivo {

// What the process needs once the application object exists, before any window:
// - The C library's numbers stay in the "C" form. The application object takes the
//   user's locale for the whole C library, and printf-style formatting would then write
//   a decimal comma into the workbook's XML (column widths, margins), which readers
//   refuse. Regional formats come from QLocale, which does not depend on it; messages and
//   character handling keep the user's locale.
// - Qt's own texts (standard buttons, the file dialog) in the system's language, when Qt
//   ships a translation for it; English otherwise.
void prepareApplication();

} // namespace planivo
