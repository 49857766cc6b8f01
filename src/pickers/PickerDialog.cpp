#include "pickers/PickerDialog.h"

#include "app/DatabaseWaitGuard.h"
#include "app/Guard.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace planivo {

void PickerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored from the task bar is shown again by the window system: that is
    // not a new showing.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void PickerDialog::closeEvent(QCloseEvent* event)
{
    if (DatabaseWaitGuard::closeAfterDatabaseCall(this)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace planivo
